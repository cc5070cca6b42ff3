/*
 * Records a file in the desktop's shared list of recently used documents, an XBEL file that other
 * programs write too. add() reads the list, has copyOtherEntries() stream it into a new buffer
 * without this file's entry, and lets finish() append a fresh entry and close the root. What the
 * old entry said is carried between the two in a Known. A missing, empty or malformed list is
 * replaced by a new one, while one that is too large or cannot be read is left alone and add()
 * fails.
 */
#include "orvale/platform/recent/RecentDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString bookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

QString timestamp(const QDateTime& time)
{
    // Converted to UTC, so the text ends in Z and does not depend on the local time zone.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// Reads a <bookmark> element of the file up to its end.
RecentDocuments::Known RecentDocuments::readKnown(QXmlStreamReader& reader, const QString& applicationName)
{
    // The reader must stand on the bookmark's start tag and is left on its end tag. Only the added
    // time and the application records are gathered.
    Known known;
    known.added = reader.attributes().value(QStringLiteral("added")).toString();
    // Counts open elements, the bookmark itself being the first. Nested ones raise it and their
    // ends lower it, so 0 is reached exactly at the bookmark's own end. A parse error makes
    // atEnd() true and also ends the loop, so the caller has to look at hasError().
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (reader.namespaceUri() == bookmarkNamespace && reader.name() == QLatin1String("application")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                // This application's own record is reduced to its count, since finish() writes it
                // anew; a missing or unreadable count reads as 0. The others are held as they are,
                // to be written back.
                if (attributes.value(QStringLiteral("name")) == applicationName)
                    known.count = attributes.value(QStringLiteral("count")).toInt();
                else
                    known.otherApplications.append(attributes);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return known;
}

RecentDocuments::RecentDocuments(QString listPath, Application application)
    : m_listPath(std::move(listPath)), m_application(std::move(application))
{
}

QString RecentDocuments::defaultListPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The base directory specification has a relative path in this variable ignored, just as if it
    // were unset.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/recently-used.xbel");
}

bool RecentDocuments::add(const QString& filePath, const QDateTime& now) const
{
    // Made absolute because the entry is read by programs with other working directories, and
    // because it is compared with the stored addresses.
    const QUrl fileUrl = QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath());
    const QString used = timestamp(now);

    QByteArray existing;
    const QFileInfo listInfo(m_listPath);
    if (listInfo.exists()) {
        // Someone else's huge or strange list is not ours to replace.
        if (!listInfo.isFile() || listInfo.size() > maxListBytes)
            return false;
        QFile file(m_listPath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // One byte more than allowed is asked for, so a list that grew after its size was checked
        // is noticed instead of being cut short and then written back.
        existing = file.read(maxListBytes + 1);
        if (existing.size() > maxListBytes)
            return false;
    }

    QByteArray output;
    bool copied = false;
    if (!existing.isEmpty()) {
        QXmlStreamWriter writer(&output);
        Known known;
        // A failure can come after part of the list has been copied, which is why the branch below
        // clears the buffer before writing.
        copied = copyOtherEntries(existing, writer, fileUrl, m_application.name, known);
        if (copied)
            finish(writer, fileUrl, used, known);
    }
    if (!copied) {
        // Missing or broken: started afresh.
        output.clear();
        QXmlStreamWriter writer(&output);
        writer.writeStartDocument();
        writer.writeCharacters(QStringLiteral("\n"));
        writer.writeStartElement(QStringLiteral("xbel"));
        writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        // Both prefixes are declared on the root, so the elements finish() writes in these
        // namespaces can use them.
        writer.writeNamespace(bookmarkNamespace, QStringLiteral("bookmark"));
        writer.writeNamespace(mimeNamespace, QStringLiteral("mime"));
        writer.writeCharacters(QStringLiteral("\n"));
        finish(writer, fileUrl, used, Known{});
    }

    // Succeeds as well when the directory is already there.
    if (!QDir().mkpath(listInfo.absolutePath()))
        return false;
    // Written beside the list and renamed over it: a reader never sees half a
    // list.
    QSaveFile file(m_listPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(output) != output.size()) {
        // Keeps the partial data from ever replacing the old list.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool RecentDocuments::copyOtherEntries(const QByteArray& list, QXmlStreamWriter& writer, const QUrl& fileUrl,
                                       const QString& applicationName, Known& known)
{
    QXmlStreamReader reader(list);
    bool sawRoot = false;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid)
            return false;
        // Elements of XBEL itself carry no namespace here, so a "bookmark" from some other
        // vocabulary is not mistaken for an entry.
        const bool unqualified = reader.namespaceUri().isEmpty();
        if (token == QXmlStreamReader::StartElement && !sawRoot) {
            sawRoot = true;
            if (reader.name() != QLatin1String("xbel") || !unqualified)
                return false;
        }
        // The entries are laid out anew, one a line, so that rewrites leave no
        // blank lines.
        if (depth == 1 && token == QXmlStreamReader::Characters && reader.isWhitespace())
            continue;
        if (depth == 1 && token == QXmlStreamReader::StartElement) {
            // Compared as URLs rather than as text, and only directly under the root, so a
            // bookmark inside a folder is copied like any other content.
            if (unqualified && reader.name() == QLatin1String("bookmark") &&
                QUrl(reader.attributes().value(QStringLiteral("href")).toString()) == fileUrl) {
                // Takes in the whole old entry without writing it. Its end tag is consumed there
                // too, so depth rightly stays at 1. If the file is listed twice, both entries go
                // and the later one's details are kept.
                known = readKnown(reader, applicationName);
                if (reader.hasError())
                    return false;
                continue;
            }
            writer.writeCharacters(QStringLiteral("\n  "));
        }
        // The root stays open: this file's entry goes last, as the newest.
        if (depth == 1 && token == QXmlStreamReader::EndElement)
            return true;
        // Changed only after the tests above, which therefore see the depth around an element: 0
        // for the root's start tag, 1 for its children's. A child's end tag arrives with depth 2
        // and is copied; the root's arrives with 1 and returns before it is written.
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        writer.writeCurrentToken(reader);
    }
    // The input ended without the root's end tag, so the copy is not usable.
    return false;
}

// Expects a writer whose root element is still open, whether add() started it or
// copyOtherEntries() copied it, and ends the document.
void RecentDocuments::finish(QXmlStreamWriter& writer, const QUrl& fileUrl, const QString& used,
                             const Known& known) const
{
    writer.writeCharacters(QStringLiteral("  "));
    writer.writeStartElement(QStringLiteral("bookmark"));
    // The encoded form turns a space into %20, and parsing it on a later add() gives back an equal
    // URL, by which the entry is found again.
    writer.writeAttribute(QStringLiteral("href"), QString::fromUtf8(fileUrl.toEncoded()));
    // An entry that was already listed keeps its first added time; the other times move to now.
    writer.writeAttribute(QStringLiteral("added"), known.added.isEmpty() ? used : known.added);
    writer.writeAttribute(QStringLiteral("modified"), used);
    writer.writeAttribute(QStringLiteral("visited"), used);
    writer.writeCharacters(QStringLiteral("\n    "));
    writer.writeStartElement(QStringLiteral("info"));
    writer.writeCharacters(QStringLiteral("\n      "));
    writer.writeStartElement(QStringLiteral("metadata"));
    writer.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    writer.writeCharacters(QStringLiteral("\n        "));
    writer.writeEmptyElement(mimeNamespace, QStringLiteral("mime-type"));
    // Attributes can still be added to an empty element until the next thing is written, so this
    // has to follow at once.
    writer.writeAttribute(QStringLiteral("type"), m_application.mimeType);
    writer.writeCharacters(QStringLiteral("\n        "));
    writer.writeStartElement(bookmarkNamespace, QStringLiteral("applications"));
    // Without these records, other programs that opened the file would lose their mention and
    // their counts.
    for (const QXmlStreamAttributes& other : known.otherApplications) {
        writer.writeCharacters(QStringLiteral("\n          "));
        writer.writeEmptyElement(bookmarkNamespace, QStringLiteral("application"));
        writer.writeAttributes(other);
    }
    writer.writeCharacters(QStringLiteral("\n          "));
    writer.writeEmptyElement(bookmarkNamespace, QStringLiteral("application"));
    writer.writeAttribute(QStringLiteral("name"), m_application.name);
    writer.writeAttribute(QStringLiteral("exec"), m_application.exec);
    writer.writeAttribute(QStringLiteral("modified"), used);
    // With 4 uses in the old entry, 5 is written.
    writer.writeAttribute(QStringLiteral("count"), QString::number(known.count + 1));
    writer.writeCharacters(QStringLiteral("\n        "));
    writer.writeEndElement(); // applications
    writer.writeCharacters(QStringLiteral("\n      "));
    writer.writeEndElement(); // metadata
    writer.writeCharacters(QStringLiteral("\n    "));
    writer.writeEndElement(); // info
    writer.writeCharacters(QStringLiteral("\n  "));
    writer.writeEndElement(); // bookmark
    writer.writeCharacters(QStringLiteral("\n"));
    // Closes the root, whose start tag was written before this method was called.
    writer.writeEndElement(); // xbel
    writer.writeEndDocument();
}
