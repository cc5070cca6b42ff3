/*
 * Declares the adapter through which a reading controls the prompter overlay: pages go in by way
 * of the controller, and word that the overlay has closed comes back through a stored handler.
 */
#pragma once

#include "orvale/app/ReadingOverlay.h"

class NotchOverlayController;

// The prompter overlay as a surface.
class OverlaySurface final : public ReadingOverlay {
public:
    explicit OverlaySurface(NotchOverlayController& controller);

    void begin(const PublishedPage& page) override;
    void turnTo(const PublishedPage& page) override;
    void revise(const PublishedPage& page) override;
    // The overlay has already gone when a reading ends.
    void end() override {}

    // Must be set before begin, which copies the handler; a later one counts from the next begin.
    void setOnClosed(std::function<void()> onClosed) override { m_onClosed = std::move(onClosed); }
    void setPageNavigator(std::function<void()> advanceToNextPage,
                          std::function<void(qint64)> goToPage) override;
    void dismiss() override;
    bool isDismissing() const override;
    bool isListening() const override;
    void pauseListening() override;
    void resumeListening() override;

private:
    void writeStrip(const PublishedPage& page);

    // Not owned; it must outlive this surface.
    NotchOverlayController& m_controller;
    std::function<void()> m_onClosed;
};
