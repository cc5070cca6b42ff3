/*
 * Builds a page's published form and passes it to the registered surfaces in order. The audience
 * of the running reading is the shared state: begin sets it, end clears it, and it decides which
 * surfaces each call reaches.
 */
#include "orvale/app/PagePublisher.h"

#include "orvale/core/TextRules.h"

PublishedPage PublishedPage::fromText(const QString& trimmed, bool hasNextPage,
                                      std::optional<PageStrip> strip)
{
    // The character total is counted from this same word list, so the two agree.
    const QStringList words = splitTextIntoWords(trimmed);
    return {.text = trimmed,
            .words = words,
            .totalCharCount = ::totalCharCount(words),
            .hasNextPage = hasNextPage,
            .strip = std::move(strip)};
}

void PagePublisher::addSurface(PromptSurface& surface, bool directorOnly)
{
    // Only the pointer is kept, so the surface must outlive the publisher's use of it.
    m_surfaces.push_back({.surface = &surface, .directorOnly = directorOnly});
}

bool PagePublisher::reaches(const Entry& entry, Audience audience) const
{
    return !entry.directorOnly || audience == Audience::directorReading;
}

void PagePublisher::begin(const PublishedPage& page, Audience audience)
{
    // Going from a director reading to an ordinary one ends the director-only surfaces; the rest
    // get a new begin without an end.
    if (m_audience) {
        for (const Entry& entry : m_surfaces) {
            if (reaches(entry, *m_audience) && !reaches(entry, audience))
                entry.surface->end();
        }
    }
    m_audience = audience;
    for (const Entry& entry : m_surfaces) {
        if (reaches(entry, audience))
            entry.surface->begin(page);
    }
}

void PagePublisher::turnTo(const PublishedPage& page)
{
    const Audience audience = m_audience.value_or(Audience::reading);
    for (const Entry& entry : m_surfaces) {
        if (reaches(entry, audience))
            entry.surface->turnTo(page);
    }
}

void PagePublisher::revise(const PublishedPage& page)
{
    const Audience audience = m_audience.value_or(Audience::reading);
    for (const Entry& entry : m_surfaces) {
        if (reaches(entry, audience))
            entry.surface->revise(page);
    }
}

void PagePublisher::end()
{
    // Cleared before the surfaces are told, so an end called from within one of them finds no
    // reading and returns.
    const std::optional<Audience> audience = std::exchange(m_audience, std::nullopt);
    if (!audience)
        return;
    for (const Entry& entry : m_surfaces) {
        if (reaches(entry, *audience))
            entry.surface->end();
    }
}
