#include "orvale/core/DocumentFormat.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray DocumentFormat::encode(const QStringList& pages)
{
    QByteArray bytes = QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact);
    // Qt's reader drops a U+FEFF written as is at the start of a string, so it is written escaped.
    // Compact JSON holds non-ASCII bytes only inside strings, where the escape means the same.
    return bytes.replace("\xEF\xBB\xBF", "\\ufeff");
}

namespace {

// Control characters have no place in a script; tab and both line ends do.
bool holdsControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r')
            return true;
    }
    return false;
}

// Line ends written by other programs (CR LF, CR) become LF, the editor's form, so that an
// offset in the page means the same text everywhere.
QString withLineFeeds(QString text)
{
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    return text;
}

// An escape of half a surrogate pair without its other half. Qt's reader turns one into some
// other character, so saving would write back a different text; the escapes are checked here.
// Only the escapes need looking at: raw bytes of a surrogate are not UTF-8, which the reader refuses.
bool holdsLoneSurrogate(const QByteArray& json)
{
    const auto unit = [&json](qsizetype at) -> int {
        // The four hex digits of a \u escape starting at `at`, or -1.
        if (at + 6 > json.size() || json.at(at) != '\\' || json.at(at + 1) != 'u')
            return -1;
        bool ok = false;
        const int value = json.mid(at + 2, 4).toInt(&ok, 16);
        return ok ? value : -1;
    };
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (json.at(i) != '\\')
            continue;
        const int value = unit(i);
        if (value < 0) {
            // Any other escape is two bytes long; its second byte is no escape of its own.
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(char16_t(value)))
            return true;
        if (QChar::isHighSurrogate(char16_t(value))) {
            const int next = unit(i + 6);
            if (next < 0 || !QChar::isLowSurrogate(char16_t(next)))
                return true;
            i += 6;
        }
        i += 5;
    }
    return false;
}

} // namespace

std::variant<QStringList, DocumentFormat::Failure> DocumentFormat::read(const QByteArray& bytes)
{
    // A byte order mark may open the file; any other U+FEFF is text. Qt's reader drops one at
    // the start of a string when it is written as is, so those are read through the escape.
    QByteArray json = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    json.replace("\xEF\xBB\xBF", "\\ufeff");
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return Failure::notAnArrayOfStrings;
    if (holdsLoneSurrogate(json))
        return Failure::loneSurrogate;
    const QJsonArray array = document.array();
    QStringList pages;
    pages.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isString())
            return Failure::notAnArrayOfStrings;
        const QString page = value.toString();
        if (holdsControlCharacter(page))
            return Failure::controlCharacter;
        pages.append(withLineFeeds(page));
    }
    return pages;
}

std::optional<QStringList> DocumentFormat::decode(const QByteArray& bytes)
{
    std::variant<QStringList, Failure> pages = read(bytes);
    if (QStringList* decoded = std::get_if<QStringList>(&pages))
        return std::move(*decoded);
    return std::nullopt;
}
