#pragma once

#include "orvale/app/PromptSurface.h"

#include <functional>

// The prompter overlay as the reading service drives it. Besides showing the pages it ends
// readings itself (its close button, Esc, the end of the page), moves through the user's pages
// with its page button and picker, and listens for the reader.
class ReadingOverlay : public PromptSurface {
public:
    // Runs after the overlay's teardown, however its reading ended.
    virtual void setOnClosed(std::function<void()> onClosed) = 0;
    // The page moves its page button and picker ask for.
    virtual void setPageNavigator(std::function<void()> advanceToNextPage,
                                  std::function<void(qint64)> goToPage) = 0;
    // Closes the overlay; onClosed follows its teardown.
    virtual void dismiss() = 0;
    virtual bool isDismissing() const = 0;

    virtual bool isListening() const = 0;
    // Listening off and the microphone released, for a page change.
    virtual void pauseListening() = 0;
    virtual void resumeListening() = 0;
};
