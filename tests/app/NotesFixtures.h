/*
 * Builds the pieces of a small presentation with speaker notes. A test takes the archive from
 * presentationSkeleton(), which has no notes, adds the result of notesSlideXml() under
 * ppt/notesSlides/, and fills that with paragraph() elements.
 */
#pragma once

#include "ZipWriter.h"

#include <QByteArray>
#include <QString>

// Notes-slide XML in the shape PowerPoint writes: a slide image, the notes body holding
// `bodyParagraphs` (raw <a:p> elements) and a slide-number placeholder.
inline QByteArray notesSlideXml(const QString& bodyParagraphs,
                                const QString& slideNumber = QStringLiteral("1"))
{
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside the notes text
    // stays as typed. The body goes in unescaped; plain text has to come through paragraph(). The
    // texts "image" and the slide number sit outside the body, so an importer that takes them
    // along is noticed.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<p:notes xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>"
               "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Slide Image\"/><p:nvPr><p:ph "
               "type=\"sldImg\"/></p:nvPr>"
               "</p:nvSpPr><p:txBody><a:p><a:r><a:t>image</a:t></a:r></a:p></p:txBody></p:sp>"
               "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Notes\"/><p:nvPr><p:ph type=\"body\" "
               "idx=\"1\"/></p:nvPr>"
               "</p:nvSpPr><p:txBody><a:bodyPr/>%1</p:txBody></p:sp>"
               "<p:sp><p:nvSpPr><p:cNvPr id=\"4\" name=\"Number\"/><p:nvPr><p:ph type=\"sldNum\" "
               "idx=\"5\"/></p:nvPr>"
               "</p:nvSpPr><p:txBody><a:p><a:fld "
               "type=\"slidenum\"><a:t>%2</a:t></a:fld></a:p></p:txBody></p:sp>"
               "</p:spTree></p:cSld></p:notes>")
        .arg(bodyParagraphs, slideNumber)
        .toUtf8();
}

inline QString paragraph(const QString& text)
{
    // Escaping keeps the XML well formed: "a<b" is written as "a&lt;b".
    return QStringLiteral("<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>%1</a:t></a:r></a:p>")
        .arg(text.toHtmlEscaped());
}

// A presentation with the usual parts beside the notes.
inline ZipWriter presentationSkeleton()
{
    ZipWriter zip;
    zip.addFile(QStringLiteral("[Content_Types].xml"), "<Types/>");
    zip.addFile(QStringLiteral("ppt/presentation.xml"), "<p:presentation/>");
    zip.addFile(QStringLiteral("ppt/slides/slide1.xml"), "<p:sld/>");
    return zip;
}
