/*
 * Drives the prompter overlay through its controller. Beginning and turning a page hand the text
 * to the controller and then write the page strip; a revision instead changes the content and the
 * recogniser's text in place. Listening and dismissal are passed straight on.
 */
#include "orvale/app/OverlaySurface.h"

#include "orvale/display/NotchOverlayController.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QPointer>

OverlaySurface::OverlaySurface(NotchOverlayController& controller) : m_controller(controller) {}

void OverlaySurface::begin(const PublishedPage& page)
{
    // The callback captures a guarded pointer and a copy of the handler, not this surface, so it
    // does nothing once the controller is gone and a handler set later does not affect it.
    QPointer<NotchOverlayController> controller(&m_controller);
    const std::function<void()> onClosed = m_onClosed;
    m_controller.show(page.text, page.hasNextPage, [controller, onClosed] {
        if (controller && onClosed)
            onClosed();
    });
    writeStrip(page);
}

void OverlaySurface::turnTo(const PublishedPage& page)
{
    m_controller.updateContent(page.text, page.hasNextPage);
    writeStrip(page);
}

void OverlaySurface::revise(const PublishedPage& page)
{
    SpeechRecognizer& recognizer = m_controller.speechRecognizer();
    // Taken before anything is changed, so that the revised text is resumed from the count the
    // reader had reached.
    const qint64 readCount = recognizer.recognizedCharCount();
    OverlayContent& content = m_controller.overlayContent();
    content.setWords(page.words);
    content.setTotalCharCount(page.totalCharCount);
    content.setHasNextPage(page.hasNextPage);
    // The recogniser keeps its place; the overlay is not restarted.
    recognizer.updateText(page.text, readCount);
}

void OverlaySurface::writeStrip(const PublishedPage& page)
{
    // A page without a strip leaves the page count, index and previews as they were.
    if (!page.strip)
        return;
    OverlayContent& content = m_controller.overlayContent();
    content.setPageCount(page.strip->pageCount);
    content.setCurrentPageIndex(page.strip->currentPageIndex);
    content.setPagePreviews(page.strip->previews);
    // With fewer than two pages there is nothing to pick, so an open picker is closed; it is never
    // opened here.
    if (page.strip->pageCount < 2)
        content.setShowPagePicker(false);
}

void OverlaySurface::setPageNavigator(std::function<void()> advanceToNextPage,
                                      std::function<void(qint64)> goToPage)
{
    m_controller.setPageNavigator(std::move(advanceToNextPage), std::move(goToPage));
}

void OverlaySurface::dismiss()
{
    m_controller.dismiss();
}

bool OverlaySurface::isDismissing() const
{
    return m_controller.isDismissing();
}

bool OverlaySurface::isListening() const
{
    return m_controller.speechRecognizer().isListening();
}

void OverlaySurface::pauseListening()
{
    m_controller.speechRecognizer().pause();
}

void OverlaySurface::resumeListening()
{
    m_controller.speechRecognizer().resume();
}
