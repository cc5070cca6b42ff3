#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

// Compact JSON with keys in the order they are written, so that equal states give equal
// bytes. A number that is not finite makes the whole result fail.
class JsonWriter {
public:
    void beginObject();
    void endObject();
    void key(const char* name);
    void value(const QString& text);
    void value(qint64 number);
    void value(bool flag);
    void value(double number);
    void value(const QStringList& texts);
    void value(const QVector<double>& numbers);

    // One record as an object: State lists its keys in wire order (State::keys) and the fields
    // they name in the same order (fields()). Empty when a number is not finite.
    template <typename State> static QByteArray record(const State& state)
    {
        const auto fields = state.fields();
        static_assert(State::keys.size() == std::tuple_size_v<decltype(fields)>);
        JsonWriter json;
        json.beginObject();
        [&]<std::size_t... field>(std::index_sequence<field...>)
        {
            ((json.key(State::keys[field]), json.value(std::get<field>(fields))), ...);
        }
        (std::make_index_sequence<State::keys.size()>{});
        json.endObject();
        return json.result();
    }

    bool failed() const { return m_failed; }
    // The bytes written, or empty after a failure.
    QByteArray result() const { return m_failed ? QByteArray() : m_out; }

private:
    void separate();
    void appendString(const QString& text);

    QByteArray m_out;
    bool m_needComma = false;
    bool m_failed = false;
};
