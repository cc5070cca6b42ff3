/*
 * Turns a notes slide's XML into a list of paragraphs in one forward pass. Each start tag, piece
 * of text and end tag goes to its own handler, and the handlers share flags telling whether the
 * reader is inside a body, a paragraph or a text run. Text moves from run to paragraph to list as
 * the end tags arrive.
 */
#include "orvale/app/PPTXNoteXMLParser.h"

#include <QXmlStreamReader>

namespace {

// "sp" matches both p:sp and sp; p:sp does not match "p".
bool isElement(QStringView qualifiedName, QStringView name)
{
    if (qualifiedName == name)
        return true;
    // For "a:p" and "p" the character at 3 - 1 - 1 = 1 is the colon, so they match; for "p:sp" the
    // one at index 2 is "s", so they don't.
    return qualifiedName.size() > name.size() && qualifiedName.endsWith(name) &&
           qualifiedName.at(qualifiedName.size() - name.size() - 1) == QLatin1Char(':');
}

bool isSkippedPlaceholder(const QString& type)
{
    return type == QLatin1String("sldNum") || type == QLatin1String("sldImg") ||
           type == QLatin1String("dt") || type == QLatin1String("hdr") || type == QLatin1String("ftr");
}

} // namespace

PPTXNoteXMLParser::PPTXNoteXMLParser(QByteArray data) : m_data(std::move(data)) {}

void PPTXNoteXMLParser::parse()
{
    QXmlStreamReader reader(m_data);
    // Names keep their prefix as written, which isElement relies on.
    reader.setNamespaceProcessing(false);
    // atEnd is also true after an XML error, so malformed input leaves the loop.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Office files never carry one; a DTD only serves entity tricks.
            return;
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            const bool hasType = attributes.hasAttribute(QLatin1String("type"));
            startElement(reader.qualifiedName(), attributes.value(QLatin1String("type")).toString(), hasType);
            break;
        }
        case QXmlStreamReader::Characters:
            characters(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            endElement(reader.qualifiedName());
            break;
        default:
            break;
        }
    }
}

void PPTXNoteXMLParser::startElement(QStringView name, const QString& placeholderType, bool hasType)
{
    if (isElement(name, u"sp")) {
        m_skipPlaceholder = false;
        m_currentPlaceholderType.reset();
    }
    if (isElement(name, u"ph")) {
        m_currentPlaceholderType = hasType ? placeholderType : QString();
        // A placeholder without a type counts as an empty string and is kept. The flag must be up
        // before the shape's paragraphs start, since it is tested only when one opens.
        if (isSkippedPlaceholder(*m_currentPlaceholderType))
            m_skipPlaceholder = true;
    }
    if (isElement(name, u"txBody"))
        m_insideBody = true;
    if (isElement(name, u"p") && m_insideBody && !m_skipPlaceholder) {
        m_insideParagraph = true;
        m_currentParagraph.clear();
    }
    if (isElement(name, u"t") && m_insideParagraph) {
        m_insideTextRun = true;
        m_currentText.clear();
    }
    // Runs closed earlier are already in the paragraph, so the break lands between them in order.
    if (isElement(name, u"br") && m_insideParagraph)
        m_currentParagraph.append(QLatin1Char('\n'));
}

void PPTXNoteXMLParser::characters(QStringView text)
{
    // Text outside a run, such as the indentation between tags, is dropped.
    if (m_insideTextRun)
        m_currentText.append(text);
}

void PPTXNoteXMLParser::endElement(QStringView name)
{
    if (isElement(name, u"t") && m_insideTextRun) {
        m_insideTextRun = false;
        m_currentParagraph.append(m_currentText);
    }
    if (isElement(name, u"p") && m_insideParagraph) {
        m_insideParagraph = false;
        // Empty paragraphs are added too, so blank lines survive.
        m_paragraphs.append(m_currentParagraph);
    }
    if (isElement(name, u"txBody"))
        m_insideBody = false;
    if (isElement(name, u"sp")) {
        m_skipPlaceholder = false;
        m_currentPlaceholderType.reset();
    }
}
