#pragma once

#include <QString>
#include <QStringList>

#include <variant>

// Turns the speaker notes of a PowerPoint presentation into one text per notes slide,
// in slide order. Blocking: callers run it off the main thread.
class PresentationNotesExtractor {
public:
    struct ExtractionError {
        enum class Kind { extractionFailed, unsupportedFormat, noNotesFound, system };
        Kind kind;
        // The text the user sees.
        QString description;

        static ExtractionError extractionFailed(const QString& message);
        static ExtractionError unsupportedFormat();
        static ExtractionError noNotesFound();
        static ExtractionError system(const QString& description);
    };
    using Result = std::variant<QStringList, ExtractionError>;

    // Refuses any extension but "pptx" (compared in lower case) without touching the file.
    static Result extractNotes(const QString& filePath);
    static Result extractPPTXNotes(const QString& filePath);
    // Sort key of a notes file name: its digits read as one number, 0 without any.
    static qint64 slideNumber(const QString& fileName);

    // A deck with more notes slides than this is refused, with a message that says so.
    static constexpr qint64 maxNotesSlides = 10000;
    // Limits against hostile archives: entries of the notes folder (a slide's relations too).
    static constexpr qint64 maxNotesEntries = 3 * maxNotesSlides;
    // The notes become pages: no more than a document may hold.
    static constexpr qint64 maxExtractedBytes = 16 * 1024 * 1024;
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;
    static constexpr int unzipTimeoutMs = 60000;
};
