#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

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
