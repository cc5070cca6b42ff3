#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Collects the text paragraphs of one notes slide's text bodies, leaving out the
// slide-number, slide-image, date, header and footer placeholders.
class PPTXNoteXMLParser {
public:
    explicit PPTXNoteXMLParser(QByteArray data);

    // Malformed XML or a DTD ends the parse; what was collected before stays.
    void parse();
    const QStringList& paragraphs() const { return m_paragraphs; }

private:
    void startElement(QStringView qualifiedName, const QString& placeholderType, bool hasType);
    void characters(QStringView text);
    void endElement(QStringView qualifiedName);

    QByteArray m_data;
    QStringList m_paragraphs;
    QString m_currentParagraph;
    QString m_currentText;
    bool m_insideBody = false;
    bool m_insideTextRun = false;
    bool m_insideParagraph = false;
    bool m_skipPlaceholder = false;
    std::optional<QString> m_currentPlaceholderType;
};
