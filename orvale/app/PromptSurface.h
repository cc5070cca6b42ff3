#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The page fields of the overlay's page buttons and picker.
struct PageStrip {
    qint64 pageCount = 0;
    qint64 currentPageIndex = 0;
    QStringList previews;
};

// One page as every prompter surface takes it.
struct PublishedPage {
    // Trimmed; never empty.
    QString text;
    QStringList words;
    qint64 totalCharCount = 0;
    bool hasNextPage = false;
    // Absent for a reading that keeps the overlay's page fields as they are.
    std::optional<PageStrip> strip;

    static PublishedPage fromText(const QString& trimmed, bool hasNextPage,
                                  std::optional<PageStrip> strip = std::nullopt);
};

// A place a reading is shown: the overlay, the external display, the viewer and director pages.
class PromptSurface {
public:
    virtual ~PromptSurface() = default;
    // A reading starts on this page.
    virtual void begin(const PublishedPage& page) = 0;
    // The reading moves to another page.
    virtual void turnTo(const PublishedPage& page) = 0;
    // The page being read was edited; the reading position stays where it is.
    virtual void revise(const PublishedPage& page) = 0;
    // The reading is over.
    virtual void end() = 0;
};
