#pragma once

#include "orvale/app/PromptSurface.h"

class DirectorServer;
class SpeechRecognizer;
struct DirectorFeed;

// The director's web page as a surface; it takes part in director readings only.
class DirectorSurface final : public PromptSurface {
public:
    DirectorSurface(DirectorServer& server, SpeechRecognizer& recognizer);

    void begin(const PublishedPage& page) override;
    void turnTo(const PublishedPage& page) override;
    void revise(const PublishedPage& page) override { turnTo(page); }
    void end() override;

private:
    DirectorFeed feed(const PublishedPage& page, bool contentActive);

    DirectorServer& m_server;
    SpeechRecognizer& m_recognizer;
};
