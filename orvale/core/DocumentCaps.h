#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The limits of what a document may hold, so that the window stays answering with any document
// it opens: Save, Open and Import refuse a document past them, the editor refuses an edit that
// would pass them, and a director's or a link's text is held to them as one page.
struct DocumentCaps {
    static constexpr qint64 maxDocumentBytes = 2 * 1024 * 1024;
    // The editor lays a paragraph out whole on every keystroke, so a longer one would leave
    // the window sluggish.
    static constexpr qint64 maxParagraphCharacters = 50 * 1000;

    enum class Cap { documentSize, paragraphLength };

    // The bytes a page takes in a document's file, its quotes included: what
    // DocumentFormat::encode writes for it.
    static qint64 pageBytes(QStringView page);
    // The bytes of the file of a document holding these pages.
    static qint64 documentBytes(const QStringList& pages);
    // What the pages of a document other than one take of its file: brackets, commas and
    // every other page. `documentBytes` is this plus `pageBytes` of that page.
    static qint64 bytesBesidePage(const QStringList& pages, qsizetype page);
    // The characters of the longest paragraph; paragraphs end at a line feed or U+2029.
    static qint64 longestParagraph(QStringView text);
    // The cap a page passes in a document whose other pages take `bytesBeside`, if any.
    static std::optional<Cap> passedBy(QStringView page, qint64 bytesBeside);
    static std::optional<Cap> passedBy(const QStringList& pages);
    // An edit of a page: the units `removed` at `at` of `before` give way to `inserted`.
    struct Edit {
        QStringView before;
        qsizetype at = 0;
        qsizetype removed = 0;
        QStringView inserted;
    };
    struct EditJudgement {
        // The cap the edit passes, if any.
        std::optional<Cap> passed;
        // What the edit adds to the document's file (less than nothing when it shrinks it).
        qint64 bytesGrown = 0;
    };
    // An edit in a document whose file takes `documentBytes` before it. Only the paragraphs the
    // edit spans are read, so an edit costs what it touches: a paragraph it leaves past the cap
    // and longer than the ones it replaced passes it, as does a file it leaves past the size
    // cap and larger. A page already past a cap (which no edit made) may still be edited back
    // towards it.
    static EditJudgement judgeEdit(const Edit& edit, qint64 documentBytes);
    // The same for a page edited from `before` to `after`, in a document whose other pages take
    // `bytesBeside`.
    static std::optional<Cap> passedByEdit(QStringView before, QStringView after, qint64 bytesBeside);

    // The cap in words: "a paragraph can't be longer than 50,000 characters."
    static QString describe(Cap cap);
};
