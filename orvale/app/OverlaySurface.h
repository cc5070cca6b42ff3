#pragma once

#include "orvale/app/PromptSurface.h"

#include <functional>

class NotchOverlayController;

// The prompter overlay as a surface. The overlay ends readings itself (its close button, Esc,
// the end of the page): `onClosed` runs after its teardown.
class OverlaySurface final : public PromptSurface {
public:
    OverlaySurface(NotchOverlayController& controller, std::function<void()> onClosed);

    void begin(const PublishedPage& page) override;
    void turnTo(const PublishedPage& page) override;
    void revise(const PublishedPage& page) override;
    // The overlay has already gone when a reading ends.
    void end() override {}

private:
    void writeStrip(const PublishedPage& page);

    NotchOverlayController& m_controller;
    std::function<void()> m_onClosed;
};
