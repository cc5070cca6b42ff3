#pragma once

#include "orvale/app/PromptSurface.h"

class BrowserServer;
class SpeechRecognizer;
struct BrowserFeed;

// The viewer web page as a surface. It is fed only while the viewer server listens, but the
// end of a reading always sends the inactive state to whoever is still connected.
class ViewerSurface final : public PromptSurface {
public:
    ViewerSurface(BrowserServer& server, SpeechRecognizer& recognizer);

    void begin(const PublishedPage& page) override;
    void turnTo(const PublishedPage& page) override;
    void revise(const PublishedPage& page) override { turnTo(page); }
    void end() override;

private:
    BrowserFeed feed(const PublishedPage& page, bool contentActive);

    BrowserServer& m_server;
    SpeechRecognizer& m_recognizer;
};
