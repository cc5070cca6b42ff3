/*
 * Builds a three-step walkthrough and moves through it. The constructor makes the header, rows,
 * progress capsules and buttons, then puts them in a sheet that can scroll. The first showEvent
 * plays the entrances and takes the keyboard. After that the primary button and Return both lead
 * to pressPrimary, which raises m_step and calls syncStep to bring the button text, rows and
 * capsules in line with it, or reports the finish on the last step.
 */
#include "orvale/window/OnboardingView.h"

#include "orvale/app/Style.h"
#include "orvale/window/AccentButton.h"
#include "orvale/window/FittedSheet.h"
#include "orvale/window/OnboardingHeader.h"
#include "orvale/window/OnboardingProgress.h"
#include "orvale/window/OnboardingStepRow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int rowDelayMs = 120;

} // namespace

OnboardingView::OnboardingView(std::function<void()> onFinish, std::function<void()> onSkip, QWidget* parent)
    : QWidget(parent), m_onFinish(std::move(onFinish)), m_onSkip(std::move(onSkip))
{
    // The order here is the order of the rows, and the number of entries also sets the count of
    // capsules and the last step.
    m_steps = {
        {QUuid::createUuid(), QStringLiteral("doc.text"), tr("Paste your script"),
         tr("Drop in your notes or talking points. orvale turns them into a teleprompter in seconds.")},
        {QUuid::createUuid(), QStringLiteral("waveform"), tr("Pick how it listens"),
         tr("Choose voice-activated scroll and orvale follows your voice — no clicker, no foot pedal.")},
        {QUuid::createUuid(), QStringLiteral("eye.slash"), tr("Speak. It scrolls."),
         tr("Your script moves as you talk, right under the top edge of your screen.")},
    };

    // It holds the keyboard at first, for Return, but Tab goes only between the two buttons,
    // which show where it is; the view itself has no mark to show.
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent fills the background itself.
    setAutoFillBackground(false);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The widgets made with `this` as parent move under `content` once their layouts join its
    // layout, so they scroll with it.
    m_header = new OnboardingHeader(QGuiApplication::windowIcon(), tr("Welcome to orvale"), this);
    layout->addSpacing(36);
    layout->addWidget(m_header);

    auto* list = new QVBoxLayout;
    list->setContentsMargins(28, 22, 28, 0);
    list->setSpacing(18);
    for (const Step& s : m_steps) {
        auto* row = new OnboardingStepRow(s.symbol, s.title, s.detail, this);
        m_rows.append(row);
        list->addWidget(row);
    }
    layout->addLayout(list);
    layout->addSpacing(24);
    // Spare height goes here, which keeps the footer at the bottom of the sheet.
    layout->addStretch(1);

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(28, 0, 28, 28);
    footer->setSpacing(14);
    m_progress = new OnboardingProgress(int(m_steps.size()), this);
    footer->addWidget(m_progress, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_skipButton = new QPushButton(tr("Skip"), this);
    m_skipButton->setFlat(true);
    m_skipButton->setAutoDefault(false);
    m_skipButton->setDefault(false);
    m_skipButton->setCursor(Qt::PointingHandCursor);
    m_skipButton->setFocusPolicy(Qt::TabFocus);
    // No bezel, but a mark while it has the keyboard.
    m_skipButton->setStyleSheet(
        QStringLiteral("QPushButton { padding: 4px 10px; border: 2px solid transparent; border-radius: 6px; }"
                       "QPushButton:focus { border-color: palette(highlight); outline: none; }"));
    QPalette skipPalette = m_skipButton->palette();
    skipPalette.setColor(QPalette::ButtonText, Style::secondary(palette()));
    m_skipButton->setPalette(skipPalette);
    m_primaryButton = new AccentButton(tr("Next"), 10, Style::font(13, QFont::DemiBold), this);
    m_primaryButton->setPadding(16, 9);
    m_primaryButton->setMinimumButtonWidth(120);
    buttons->addWidget(m_skipButton);
    buttons->addStretch(1);
    buttons->addWidget(m_primaryButton);
    footer->addLayout(buttons);
    layout->addLayout(footer);
    // On a small or much scaled screen the sheet is as large as fits and its content scrolls.
    m_scroll = FittedSheet::install(*this, content, QSize(sheetWidth, sheetHeight));

    // Leaves m_step as it is; an empty callback makes the press do nothing.
    connect(m_skipButton, &QPushButton::clicked, this, [this] {
        if (m_onSkip)
            m_onSkip();
    });
    connect(m_primaryButton, &QAbstractButton::clicked, this, &OnboardingView::pressPrimary);

    for (OnboardingStepRow* row : m_rows)
        row->setAppeared(false, 0);
    m_header->setAppeared(false);
    // Marks the first row and capsule before the view is shown; must come after the rows,
    // m_progress and m_primaryButton exist.
    syncStep();
}

OnboardingView::~OnboardingView() = default;

QAbstractButton* OnboardingView::primaryButton() const
{
    return m_primaryButton;
}

OnboardingStepRow* OnboardingView::stepRow(int index) const
{
    // An index outside the list gives null, so callers have to check.
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A view that is hidden and shown again keeps its state and doesn't replay the entrance.
    if (m_appeared)
        return;
    m_appeared = true;
    m_header->setAppeared(true);
    // With three rows the delays are 0, 120 and 240 ms, so they come in from top to bottom.
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setAppeared(true, i * rowDelayMs);
    // Return reaches keyPressEvent only while the view has the keyboard.
    setFocus(Qt::OtherFocusReason);
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        pressPrimary();
        event->accept();
        return;
    }
    // The base class leaves a key it doesn't use unaccepted, so it can travel on to the parent.
    QWidget::keyPressEvent(event);
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

void OnboardingView::pressPrimary()
{
    const int last = int(m_steps.size()) - 1;
    // With three steps, m_step goes 0, 1, 2, and the press at 2 calls onFinish. m_step stays
    // there, so it is always a valid row.
    if (m_step >= last) {
        if (m_onFinish)
            m_onFinish();
        return;
    }
    ++m_step;
    syncStep();
}

// The one place that turns m_step into what is shown; call it after each change of m_step.
void OnboardingView::syncStep()
{
    const int last = int(m_steps.size()) - 1;
    m_primaryButton->setText(m_step == last ? tr("Get started") : tr("Next"));
    // "Get started" and "Next" differ in width, so the layout has to ask for the size again.
    m_primaryButton->updateGeometry();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setCurrent(i == m_step);
    m_progress->setCurrent(m_step);
}
