#include "orvale/app/ViewerSurface.h"

#include "orvale/remote/BrowserServer.h"
#include "orvale/speech/SpeechRecognizer.h"

ViewerSurface::ViewerSurface(BrowserServer& server, SpeechRecognizer& recognizer)
    : m_server(server), m_recognizer(recognizer)
{
}

void ViewerSurface::feed(const PublishedPage& page)
{
    m_server.speechRecognizer = &m_recognizer;
    m_server.words = page.words;
    m_server.totalCharCount = page.totalCharCount;
    m_server.hasNextPage = page.hasNextPage;
    m_server.timerWordProgress = 0;
}

void ViewerSurface::begin(const PublishedPage& page)
{
    if (!m_server.hasHttpListener())
        return;
    feed(page);
    m_server.contentActive = true;
    m_server.startBroadcastTimer();
}

void ViewerSurface::turnTo(const PublishedPage& page)
{
    if (m_server.hasHttpListener())
        feed(page);
}

void ViewerSurface::end()
{
    m_server.contentActive = false;
    m_server.stopBroadcastTimer();
    m_server.broadcast(BrowserState::inactive());
}
