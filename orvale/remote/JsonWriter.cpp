/*
 * Appends JSON to one byte buffer, steered by a single flag that says whether the next item needs
 * a comma before it. Keys and values go through separate(), openers and keys clear the flag, and
 * closers set it again, so the caller only has to write things in a valid order. A failure is
 * remembered rather than reported at once.
 */
#include "orvale/remote/JsonWriter.h"

#include <charconv>
#include <cmath>

void JsonWriter::separate()
{
    if (m_needComma)
        m_out.append(',');
    m_needComma = true;
}

void JsonWriter::beginObject()
{
    separate();
    m_out.append('{');
    m_needComma = false;
}

void JsonWriter::endObject()
{
    m_out.append('}');
    m_needComma = true;
}

void JsonWriter::key(const char* name)
{
    separate();
    m_out.append('"').append(name).append("\":");
    m_needComma = false;
}

void JsonWriter::appendString(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    m_out.reserve(m_out.size() + utf8.size() + 2);
    m_out.append('"');
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            m_out.append('\\').append(c);
        } else if (u < 0x20) {
            m_out.append("\\u00").append(hex[u >> 4]).append(hex[u & 0xf]);
        } else {
            m_out.append(c);
        }
    }
    m_out.append('"');
}

void JsonWriter::value(const QString& text)
{
    separate();
    appendString(text);
}

void JsonWriter::value(qint64 number)
{
    separate();
    m_out.append(QByteArray::number(number));
}

void JsonWriter::value(bool flag)
{
    separate();
    m_out.append(flag ? "true" : "false");
}

void JsonWriter::value(double number)
{
    separate();
    // JSON has no NaN or infinity. The comma already written does no harm, as result() discards
    // the buffer.
    if (!std::isfinite(number)) {
        m_failed = true;
        return;
    }
    char buffer[32];
    // Gives the shortest text that reads back as the same double, in any locale: 0.1 stays 0.1.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (ec != std::errc()) {
        m_failed = true;
        return;
    }
    m_out.append(buffer, int(end - buffer));
}

void JsonWriter::value(const QStringList& texts)
{
    separate();
    m_out.append('[');
    m_needComma = false;
    for (const QString& text : texts)
        value(text);
    m_out.append(']');
    m_needComma = true;
}

void JsonWriter::value(const QVector<double>& numbers)
{
    separate();
    m_out.append('[');
    m_needComma = false;
    for (const double number : numbers)
        value(number);
    m_out.append(']');
    m_needComma = true;
}
