#include "orvale/app/DirectorSurface.h"

#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

DirectorSurface::DirectorSurface(DirectorServer& server, SpeechRecognizer& recognizer)
    : m_server(server), m_recognizer(recognizer)
{
}

void DirectorSurface::begin(const PublishedPage& page)
{
    m_server.speechRecognizer = &m_recognizer;
    m_server.words = page.words;
    m_server.totalCharCount = page.totalCharCount;
    m_server.contentActive = true;
    m_server.startBroadcastTimer();
}

void DirectorSurface::turnTo(const PublishedPage& page)
{
    m_server.words = page.words;
    m_server.totalCharCount = page.totalCharCount;
}

void DirectorSurface::end()
{
    m_server.contentActive = false;
    m_server.stopBroadcastTimer();
    m_server.sendState(DirectorState::inactive());
}
