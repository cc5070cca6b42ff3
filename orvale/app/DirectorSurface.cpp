/*
 * Keeps the director's server supplied with the published page. A reading's start marks the
 * content active and starts the broadcasts, a turn swaps the page, and the end empties the feed.
 */
#include "orvale/app/DirectorSurface.h"

#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

DirectorSurface::DirectorSurface(DirectorServer& server, SpeechRecognizer& recognizer)
    : m_server(server), m_recognizer(recognizer)
{
}

DirectorFeed DirectorSurface::feed(const PublishedPage& page, bool contentActive)
{
    return {
        .words = page.words,
        .totalCharCount = page.totalCharCount,
        .speechRecognizer = &m_recognizer,
        .contentActive = contentActive,
    };
}

void DirectorSurface::begin(const PublishedPage& page)
{
    m_server.setFeed(feed(page, true));
    m_server.startBroadcastTimer();
}

void DirectorSurface::turnTo(const PublishedPage& page)
{
    // The active flag is carried over from the current feed, so turning or revising a page neither
    // starts nor ends the content.
    m_server.setFeed(feed(page, m_server.feed().contentActive));
}

void DirectorSurface::end()
{
    m_server.setFeed({});
    m_server.stopBroadcastTimer();
    // The timer is already stopped, so this last state is sent directly.
    m_server.broadcast(DirectorState::inactive());
}
