#pragma once

#include "orvale/app/PromptSurface.h"

#include <vector>

// Takes a page to every surface of the reading in one call, so that a rule about what a
// surface shows lives in its adapter and not in every caller.
class PagePublisher {
public:
    enum class Audience { reading, directorReading };

    // Surfaces in the order they are told; `directorOnly` ones take part in director readings only.
    void addSurface(PromptSurface& surface, bool directorOnly = false);

    // A reading for `audience` begins; a surface that took part in the running reading and
    // has no place in this one is ended first.
    void begin(const PublishedPage& page, Audience audience);
    // Without a running reading these reach the surfaces of an ordinary one, which keep the
    // page for when it starts.
    void turnTo(const PublishedPage& page);
    void revise(const PublishedPage& page);
    // Ends the reading on every surface it reached; nothing when none runs.
    void end();
    bool isPublishing() const { return m_audience.has_value(); }

private:
    struct Entry {
        PromptSurface* surface;
        bool directorOnly;
    };
    bool reaches(const Entry& entry, Audience audience) const;

    std::vector<Entry> m_surfaces;
    std::optional<Audience> m_audience;
};
