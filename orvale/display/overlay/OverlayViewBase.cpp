#include "orvale/display/overlay/OverlayViewBase.h"

#include "orvale/core/PromptFont.h"
#include "orvale/core/SharedColors.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/PromptProgressDriver.h"
#include "orvale/display/views/SpeechScrollView.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>

OverlayViewBase::OverlayViewBase(OverlayContent& content, SpeechRecognizer& recognizer,
                                 NotchSettings& settings, ProgressPolicy policy, QWidget* parent)
    : QWidget(parent), m_content(&content), m_recognizer(&recognizer), m_settings(&settings)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
    m_hits = new OverlayControls::HitLayer(this);

    ProgressInputs inputs = ProgressInputs::from(&content, &recognizer);
    NotchSettings* store = &settings;
    inputs.listeningMode = [store] { return store->listeningMode(); };
    inputs.scrollSpeed = [store] { return store->scrollSpeed(); };
    inputs.autoNextPage = [store] { return store->autoNextPage(); };
    inputs.autoNextPageDelay = [store] { return store->autoNextPageDelay(); };
    m_driver = new PromptProgressDriver(policy, std::move(inputs),
                                        ProgressActions::forRecognizer(&recognizer), this);
    m_driver->watch(&content, &recognizer);

    m_scroll = new SpeechScrollView(this);
    m_scroll->hide();
    m_scroll->setOnWordTap([this](qint64 offset) { m_driver->handleWordTap(offset); });
    m_scroll->setOnManualScroll(
        [this](bool began, double position) { m_driver->handleManualScroll(began, position); });

    connect(m_driver, &PromptProgressDriver::changed, this, [this] {
        syncScrollView();
        update();
    });
    connect(&settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        if (key == NotchSettings::Key::showElapsedTime && m_settings->showElapsedTime()) {
            // Switched on again: the clock starts anew.
            m_clock.invalidate();
            delete m_clockView;
            m_clockView = nullptr;
        }
        syncScrollView();
        update();
    });
    const auto refresh = [this] {
        syncScrollView();
        update();
    };
    connect(&content, &OverlayContent::wordsChanged, this, refresh);
    connect(&content, &OverlayContent::showPagePickerChanged, this, refresh);
    connect(&content, &OverlayContent::pageCountChanged, this, refresh);
    connect(&content, &OverlayContent::currentPageIndexChanged, this, refresh);
    connect(&content, &OverlayContent::pagePreviewsChanged, this, refresh);
    connect(&content, &OverlayContent::hasNextPageChanged, this, refresh);
    connect(&recognizer, &SpeechRecognizer::audioLevelsChanged, this, qOverload<>(&QWidget::update));
    connect(&recognizer, &SpeechRecognizer::lastSpokenTextChanged, this, qOverload<>(&QWidget::update));
    connect(&recognizer, &SpeechRecognizer::isListeningChanged, this, refresh);
    connect(&recognizer, &SpeechRecognizer::recognizedCharCountChanged, this, refresh);
    connect(&recognizer, &SpeechRecognizer::shouldDismissChanged, this, [this] {
        if (m_recognizer && m_recognizer->shouldDismiss())
            dismissRaised();
    });

    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

OverlayViewBase::~OverlayViewBase() = default;

PromptProgress& OverlayViewBase::progress() const
{
    return m_driver->progress();
}

ProgressBody OverlayViewBase::body() const
{
    return progress().body(m_content && m_content->showPagePicker());
}

void OverlayViewBase::startClock()
{
    if (!m_clock.isValid())
        m_clock.start();
    if (!m_clockTimer.isActive())
        m_clockTimer.start();
}

qint64 OverlayViewBase::elapsedSeconds() const
{
    return m_clock.isValid() ? m_clock.elapsed() / 1000 : 0;
}

QFont OverlayViewBase::textFont() const
{
    return PromptFont::font(m_settings->fontFamilyPreset(), pointSize(m_settings->fontSizePreset()),
                            QFont::DemiBold);
}

void OverlayViewBase::syncScrollView()
{
    if (!m_content)
        return;
    const ProgressBody current = body();
    const QRectF rect = textRect();
    const bool visible = current == ProgressBody::reading && !rect.isEmpty();
    const bool bodyMoved = current != m_lastBody;
    if (current == ProgressBody::reading && bodyMoved)
        m_scroll->resetView();
    m_lastBody = current;
    if (bodyMoved)
        bodyChanged(current);

    const NotchSettings& s = *m_settings;
    const PromptProgress& p = progress();
    m_scroll->setWords(m_content->words());
    m_scroll->setFont(textFont());
    m_scroll->setHighlightColor(presetColor(s.fontColorPreset()));
    m_scroll->setCueColor(presetColor(s.cueColorPreset()));
    m_scroll->setCueOpacities(unreadOpacity(s.cueBrightness()), readOpacity(s.cueBrightness()));
    m_scroll->setSmoothScroll(s.listeningMode() != ListeningMode::wordTracking);
    m_scroll->setSmoothWordProgress(p.timerWordProgress());
    m_scroll->setHighlightedCharCount(p.effectiveCharCount());
    m_scroll->setListening(p.isActive());
    m_scroll->setOpaqueBackground(textBackground());
    if (visible) {
        const QRect geometry = rect.toAlignedRect();
        if (m_scroll->geometry() != geometry)
            m_scroll->setGeometry(geometry);
    }
    if (m_scroll->isVisible() != visible && m_shownOnce)
        m_scroll->setVisible(visible);
    syncClock();
}

void OverlayViewBase::syncClock()
{
    const bool wanted = m_shownOnce && m_settings->showElapsedTime();
    if (!wanted) {
        if (m_clockView)
            m_clockView->hide();
        return;
    }
    if (!m_clockView) {
        if (clockRect(QSizeF(1, 1)).isEmpty())
            return;
        m_clockView = new ElapsedTimeView(this);
        m_clockView->setFontSize(clockFontSize());
        m_clockView->setGraphicsEffect(makeClockEffect());
    }
    const QRectF rect = clockRect(QSizeF(m_clockView->sizeHint()));
    m_clockView->setGeometry(rect.toAlignedRect());
    m_clockView->show();
    m_clockView->raise();
    m_scroll->stackUnder(m_clockView);
}

void OverlayViewBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_driver->start();
    firstShown();
    syncScrollView();
}

void OverlayViewBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    syncScrollView();
}

void OverlayViewBase::mousePressEvent(QMouseEvent* event)
{
    if (m_hits->press(toLayout(event->position())))
        return;
    QWidget::mousePressEvent(event);
}

void OverlayViewBase::mouseMoveEvent(QMouseEvent* event)
{
    if (m_hits->move(toLayout(event->position())))
        return;
    QWidget::mouseMoveEvent(event);
}

void OverlayViewBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_hits->release(toLayout(event->position())))
        return;
    QWidget::mouseReleaseEvent(event);
}

void OverlayViewBase::requestNextPage()
{
    if (m_recognizer)
        m_recognizer->setShouldAdvancePage(true);
}

void OverlayViewBase::jumpToFirstPage()
{
    if (m_content)
        m_content->setJumpToPageIndex(0);
}

void OverlayViewBase::openPagePicker()
{
    if (m_content)
        m_content->setShowPagePicker(true);
}

void OverlayViewBase::jumpToPage(int index)
{
    if (!m_content)
        return;
    m_content->setJumpToPageIndex(index);
    m_content->setShowPagePicker(false);
}

void OverlayViewBase::togglePause()
{
    m_driver->togglePause();
    syncScrollView();
    update();
}

void OverlayViewBase::toggleListening()
{
    if (!m_recognizer)
        return;
    if (m_recognizer->isListening()) {
        m_recognizer->setIsListening(false);
        m_recognizer->cleanupRecognition();
        m_recognizer->stopAudioEngine();
    } else {
        m_recognizer->resume();
    }
}

void OverlayViewBase::closeOverlay()
{
    if (!m_recognizer)
        return;
    m_recognizer->stop();
    m_recognizer->setShouldDismiss(true);
}

void OverlayViewBase::nextPageNow()
{
    m_driver->nextPageNow();
}

void OverlayViewBase::setTextOpacity(double opacity)
{
    if (opacity >= 1) {
        if (m_textFade)
            m_scroll->setGraphicsEffect(nullptr);
        m_textFade = nullptr;
        return;
    }
    if (!m_textFade) {
        m_textFade = new QGraphicsOpacityEffect;
        m_scroll->setGraphicsEffect(m_textFade);
    }
    m_textFade->setOpacity(opacity);
}
