/*
 * Shows the pages of a reading on the external display. The first page goes through the
 * controller's show together with the recogniser, while later pages are written straight into the
 * overlay content.
 */
#include "orvale/app/ExternalDisplaySurface.h"

#include "orvale/display/ExternalDisplayController.h"

ExternalDisplaySurface::ExternalDisplaySurface(ExternalDisplayController& controller,
                                               SpeechRecognizer& recognizer)
    : m_controller(controller), m_recognizer(recognizer)
{
}

void ExternalDisplaySurface::begin(const PublishedPage& page)
{
    m_controller.show(&m_recognizer, page.words, page.totalCharCount, page.hasNextPage);
}

void ExternalDisplaySurface::turnTo(const PublishedPage& page)
{
    // Comes before the new words, and is the one step that sets a turn apart from a revision.
    m_controller.overlayContent().beginPage();
    write(page);
}

void ExternalDisplaySurface::revise(const PublishedPage& page)
{
    write(page);
}

void ExternalDisplaySurface::write(const PublishedPage& page)
{
    OverlayContent& content = m_controller.overlayContent();
    content.setWords(page.words);
    content.setTotalCharCount(page.totalCharCount);
    content.setHasNextPage(page.hasNextPage);
}

void ExternalDisplaySurface::end()
{
    m_controller.hide();
}
