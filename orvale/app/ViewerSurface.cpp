/*
 * Hands the viewer server one page at a time: begin() sets an active feed and starts the broadcast
 * timer, turnTo() swaps the page and keeps the active flag, and end() clears both.
 */
#include "orvale/app/ViewerSurface.h"

#include "orvale/remote/BrowserServer.h"
#include "orvale/speech/SpeechRecognizer.h"

ViewerSurface::ViewerSurface(BrowserServer& server, SpeechRecognizer& recognizer)
    : m_server(server), m_recognizer(recognizer)
{
}

BrowserFeed ViewerSurface::feed(const PublishedPage& page, bool contentActive)
{
    // The feed points to the recognizer, which must therefore outlive it.
    return {
        .words = page.words,
        .totalCharCount = page.totalCharCount,
        .hasNextPage = page.hasNextPage,
        .speechRecognizer = &m_recognizer,
        .contentActive = contentActive,
    };
}

void ViewerSurface::begin(const PublishedPage& page)
{
    if (!m_server.hasHttpListener())
        return;
    m_server.setFeed(feed(page, true));
    m_server.startBroadcastTimer();
}

void ViewerSurface::turnTo(const PublishedPage& page)
{
    // A server started after the reading began is fed its pages but stays inactive.
    if (m_server.hasHttpListener())
        m_server.setFeed(feed(page, m_server.feed().contentActive));
}

void ViewerSurface::end()
{
    m_server.setFeed({});
    m_server.stopBroadcastTimer();
    // Sent after the timer is stopped, so the inactive state is the last thing broadcast here.
    m_server.broadcast(BrowserState::inactive());
}
