#pragma once

#include "orvale/app/PromptSurface.h"

class ExternalDisplayController;
class SpeechRecognizer;

// The prompter on an external display as a surface; the controller decides from the settings
// whether it shows anything.
class ExternalDisplaySurface final : public PromptSurface {
public:
    ExternalDisplaySurface(ExternalDisplayController& controller, SpeechRecognizer& recognizer);

    void begin(const PublishedPage& page) override;
    // Written whether or not the display is showing.
    void turnTo(const PublishedPage& page) override;
    // The same page edited: its timed position stays.
    void revise(const PublishedPage& page) override;
    void end() override;

private:
    void write(const PublishedPage& page);

    ExternalDisplayController& m_controller;
    SpeechRecognizer& m_recognizer;
};
