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
