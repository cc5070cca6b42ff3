/*
 * Turns each call on the two test doubles into a line of text, kept in the object's own list and
 * copied to a shared journal when there is one. Both classes go through SurfaceRecord::record,
 * which also remembers the page last given. The overlay adds an open flag that decides whether a
 * dismissal reports a close.
 */
#include "support/RecordingSurface.h"

namespace testsupport {

void SurfaceRecord::record(const QString& call, const PublishedPage* shownPage)
{
    QString line = name + u'.' + call;
    if (shownPage)
        line += QStringLiteral(" %1 next=%2").arg(shownPage->text).arg(shownPage->hasNextPage);
    calls.append(line);
    if (journal)
        journal->append(line);
    // Only "end" clears the page. Dismiss, pause and resume pass no page either, yet leave the
    // last one in place.
    if (shownPage)
        page = *shownPage;
    else if (call == QLatin1String("end"))
        page.reset();
}

void RecordingSurface::begin(const PublishedPage& page)
{
    shown.append(page.text);
    record(QStringLiteral("begin"), &page);
}

void RecordingSurface::turnTo(const PublishedPage& page)
{
    record(QStringLiteral("turnTo"), &page);
}

void RecordingSurface::revise(const PublishedPage& page)
{
    record(QStringLiteral("revise"), &page);
}

void RecordingSurface::end()
{
    record(QStringLiteral("end"));
}

void RecordingOverlay::begin(const PublishedPage& page)
{
    // A later reading replaces the open one without closing it, as the real overlay does.
    m_open = true;
    shown.append(page.text);
    record(QStringLiteral("begin"), &page);
}

void RecordingOverlay::turnTo(const PublishedPage& page)
{
    record(QStringLiteral("turnTo"), &page);
}

void RecordingOverlay::revise(const PublishedPage& page)
{
    record(QStringLiteral("revise"), &page);
}

void RecordingOverlay::setPageNavigator(std::function<void()> next, std::function<void(qint64)> to)
{
    advanceToNextPage = std::move(next);
    goToPage = std::move(to);
}

void RecordingOverlay::dismiss()
{
    ++dismissals;
    record(QStringLiteral("dismiss"));
    // The flag is cleared before the callback runs, so a dismissal from inside it is still counted
    // and recorded but reports no second close.
    if (!std::exchange(m_open, false))
        return;
    listening = false;
    if (m_onClosed)
        m_onClosed();
}

void RecordingOverlay::pauseListening()
{
    listening = false;
    record(QStringLiteral("pause"));
}

void RecordingOverlay::resumeListening()
{
    listening = true;
    record(QStringLiteral("resume"));
}

} // namespace testsupport
