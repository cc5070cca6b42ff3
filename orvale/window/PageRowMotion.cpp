/*
 * Blends the look of list rows between a captured starting state and the settled list, by one
 * progress value that runs from 0 to 1. begin() freezes what is shown as the new start;
 * setSelectedRow(), rowAppended() and rowRemoved() then add their part to the running animation,
 * so they have to come after it. The getters work out what to show from those starts and the
 * progress, and changed() asks for a repaint. settle() drops the starts, which leaves the rows
 * opaque and only the selected one highlighted.
 */
#include "orvale/window/PageRowMotion.h"

#include "orvale/window/Motion.h"

PageRowMotion::PageRowMotion(QObject* parent) : QObject(parent)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        emit changed();
    });
    connect(&m_animation, &QAbstractAnimation::finished, this, &PageRowMotion::settle);
}

double PageRowMotion::selection(int row) const
{
    // A row outside the captured list starts unhighlighted. At progress 0.25 a row that was fully
    // highlighted is down to 0.75 while the newly selected one is at 0.25.
    const double from = row >= 0 && row < m_fromSelection.size() ? m_fromSelection.at(row) : 0;
    return from * (1 - m_progress) + (row == m_selected ? m_progress : 0);
}

double PageRowMotion::opacity(int row) const
{
    // A row without a stored start is opaque. One that started at 0.4 shows 0.7 at half progress.
    const auto from = m_fromOpacity.constFind(row);
    return from == m_fromOpacity.constEnd() ? 1 : *from + (1 - *from) * m_progress;
}

std::optional<PageRowMotion::FadingTitle> PageRowMotion::previousTitle(int row) const
{
    const auto title = m_previousTitles.constFind(row);
    if (title == m_previousTitles.constEnd() || m_progress >= 1)
        return std::nullopt;
    return FadingTitle{*title, 1 - m_progress};
}

QList<PageRowMotion::Leaving> PageRowMotion::leaving() const
{
    QList<Leaving> shown;
    if (m_progress >= 1)
        return shown;
    for (Leaving row : m_leaving) {
        row.opacity *= 1 - m_progress;
        row.selection *= 1 - m_progress;
        shown.append(row);
    }
    return shown;
}

void PageRowMotion::begin(const AnimatedChange::Animation& animation)
{
    if (!Motion::enabled() || animation.durationMs <= 0) {
        settle();
        return;
    }
    // One change can call this more than once, for a row and then for the selection; the serial
    // keeps the later call from starting over.
    if (isAnimating() && animation.serial == m_serial)
        return;
    // What is shown now is where the new animation starts, so a change in the middle of
    // another one goes on from there.
    const int rows = std::max(int(m_fromSelection.size()), m_selected + 1);
    // After settle() the captured list is empty, so the size has to reach the selected row, or its
    // highlight would start from 0.
    QVector<double> fromSelection(rows);
    for (int row = 0; row < rows; ++row)
        fromSelection[row] = selection(row);
    QHash<int, double> fromOpacity;
    for (auto it = m_fromOpacity.cbegin(); it != m_fromOpacity.cend(); ++it)
        fromOpacity.insert(it.key(), opacity(it.key()));
    // A crossfade cut short keeps the title that shows more.
    if (m_progress >= 0.5)
        m_previousTitles.clear();
    // The faded values become the new starts: a row of opacity 1 at progress 0.4 is stored at 0.6
    // and fades on from there.
    m_leaving = leaving();
    m_leaving.removeIf([](const Leaving& leaving) { return leaving.opacity <= 0; });
    m_fromSelection = fromSelection;
    m_fromOpacity = fromOpacity;
    m_serial = animation.serial;
    // The captures above read the old progress, so it goes back to 0 only after them.
    m_progress = 0;
    m_animation.stop();
    m_animation.setDuration(animation.durationMs);
    m_animation.setEasingCurve(animation.curve);
    m_animation.start();
    emit changed();
}

void PageRowMotion::settle()
{
    m_animation.stop();
    m_progress = 1;
    m_fromSelection.clear();
    m_fromOpacity.clear();
    m_previousTitles.clear();
    m_leaving.clear();
    emit changed();
}

void PageRowMotion::setSelectedRow(int row)
{
    if (row == m_selected)
        return;
    // begin() must have captured the old highlight by now; from a settled list it would otherwise
    // take the new row as already highlighted.
    m_selected = row;
    emit changed();
}

void PageRowMotion::rowAppended(int row)
{
    if (!isAnimating())
        return;
    // A row still fading out at this place turns round from where it is.
    double fromOpacity = 0;
    double fromSelection = 0;
    for (const Leaving& leaving : std::as_const(m_leaving)) {
        if (leaving.row == row) {
            fromOpacity = leaving.opacity;
            fromSelection = leaving.selection;
        }
    }
    m_leaving.removeIf([row](const Leaving& leaving) { return leaving.row == row; });
    if (m_fromSelection.size() <= row)
        m_fromSelection.resize(row + 1);
    m_fromSelection[row] = fromSelection;
    m_previousTitles.remove(row);
    m_fromOpacity.insert(row, fromOpacity);
    emit changed();
}

void PageRowMotion::rowRemoved(int row, const QStringList& titlesBefore, const QStringList& titlesAfter,
                               bool lastRowRead)
{
    if (!isAnimating() || titlesBefore.isEmpty())
        return;
    const int last = int(titlesBefore.size()) - 1;
    m_leaving.removeIf([last](const Leaving& leaving) { return leaving.row == last; });
    // The row's present look is read before its starts are dropped below.
    m_leaving.append(Leaving{last, titlesBefore.at(last), lastRowRead, opacity(last), selection(last)});
    if (last < m_fromSelection.size())
        m_fromSelection.resize(last);
    m_fromOpacity.remove(last);
    m_previousTitles.remove(last);
    // Deleting row 1 of A, B, C leaves A, C: row 1 crossfades from B to C, and row 2 leaves as C.
    // A title already fading at a row is kept.
    for (int i = row; i < last && i < titlesAfter.size(); ++i) {
        if (titlesBefore.at(i) != titlesAfter.at(i) && !m_previousTitles.contains(i))
            m_previousTitles.insert(i, titlesBefore.at(i));
    }
    emit changed();
}
