#include "orvale/display/overlay/ExternalDisplayView.h"

#include "orvale/core/PromptFont.h"
#include "orvale/core/SharedColors.h"
#include "orvale/display/overlay/Easing.h"
#include "orvale/display/views/AudioWaveformProgressView.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/LevelMetrics.h"
#include "orvale/display/views/PromptIcons.h"
#include "orvale/display/views/SpeechScrollView.h"

#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace OverlayControls;

namespace {

constexpr double band = 20;
constexpr double barHeight = 40;
constexpr double barBottom = 40;
constexpr double barGap = 16;
constexpr double micSize = 40;
constexpr int doneMs = 500;

// The platform colours of the done view and the microphone switch.
const QColor standardYellow(255, 204, 0);
const QColor standardGreen(52, 199, 89);

// Draws the widget it is set on mirrored about its own centre.
class MirrorEffect : public QGraphicsEffect {
public:
    MirrorEffect(double sx, double sy) : m_sx(sx), m_sy(sy) {}

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF area(offset, QSizeF(pixmap.size()) / pixmap.devicePixelRatio());
        painter->save();
        QTransform flip;
        flip.translate(area.center().x(), area.center().y());
        flip.scale(m_sx, m_sy);
        flip.translate(-area.center().x(), -area.center().y());
        painter->setWorldTransform(flip, true);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_sx;
    double m_sy;
};

} // namespace

ExternalDisplayView::ExternalDisplayView(OverlayContent& content, SpeechRecognizer& recognizer,
                                         NotchSettings& settings, std::optional<MirrorAxis> mirrorAxis,
                                         QWidget* parent)
    : OverlayViewBase(content, recognizer, settings, ProgressPolicy::externalDisplay(), parent),
      m_mirrorAxis(mirrorAxis)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_doneAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_doneShown = value.toDouble();
        update();
    });
    if (m_mirrorAxis) {
        const QPointF scale = mirrorScale(m_mirrorAxis);
        scrollView()->setGraphicsEffect(new MirrorEffect(scale.x(), scale.y()));
        // Taps on the mirrored text land on the word drawn under them.
        scrollView()->installEventFilter(this);
    }
}

ExternalDisplayView::~ExternalDisplayView() = default;

double ExternalDisplayView::textSize(double width)
{
    return std::clamp(width / 14.0, 48.0, 96.0);
}

double ExternalDisplayView::sideMargin(double width)
{
    return std::max(width * 0.08, 40.0);
}

QPointF ExternalDisplayView::mirrorScale(std::optional<MirrorAxis> axis)
{
    if (!axis)
        return QPointF(1, 1);
    switch (*axis) {
    case MirrorAxis::horizontal:
        return QPointF(-1, 1);
    case MirrorAxis::vertical:
        return QPointF(1, -1);
    case MirrorAxis::both:
        return QPointF(-1, -1);
    }
    return QPointF(1, 1);
}

QTransform ExternalDisplayView::mirrorTransform() const
{
    const QPointF scale = mirrorScale(m_mirrorAxis);
    const QPointF centre = QRectF(rect()).center();
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.scale(scale.x(), scale.y());
    t.translate(-centre.x(), -centre.y());
    return t;
}

QPointF ExternalDisplayView::toLayout(const QPointF& point) const
{
    return mirrorTransform().map(point);
}

QFont ExternalDisplayView::textFont() const
{
    return PromptFont::systemFont(textSize(width()), QFont::DemiBold);
}

QRectF ExternalDisplayView::bottomBarRect() const
{
    const double margin = sideMargin(width());
    return QRectF(margin, height() - barBottom - barHeight, std::max(0.0, width() - 2 * margin), barHeight);
}

QRectF ExternalDisplayView::micButtonRect() const
{
    if (settings().listeningMode() == ListeningMode::classic)
        return {};
    const QRectF bar = bottomBarRect();
    return QRectF(bar.right() - micSize, bar.center().y() - micSize / 2, micSize, micSize);
}

QRectF ExternalDisplayView::unmirroredTextRect() const
{
    const double margin = sideMargin(width());
    const QRectF bar = bottomBarRect();
    const QRectF r(margin, band, width() - 2 * margin, bar.top() - band - band);
    return r.width() > 0 && r.height() > 0 ? r : QRectF();
}

QRectF ExternalDisplayView::textRect() const
{
    return mirrorTransform().mapRect(unmirroredTextRect());
}

void ExternalDisplayView::bodyChanged(ProgressBody current)
{
    if (current == ProgressBody::doneView) {
        m_doneAnimation.stop();
        m_doneAnimation.setStartValue(0.0);
        m_doneAnimation.setEndValue(1.0);
        m_doneAnimation.setDuration(doneMs);
        m_doneAnimation.setEasingCurve(Easing::easeInOut());
        m_doneAnimation.start();
    } else {
        m_doneShown = 0;
    }
}

void ExternalDisplayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(mirrorTransform());
    m_hits->clear();
    m_nextPageButton = QRectF();

    OverlayContent& page = content();
    SpeechRecognizer* rec = recognizer();
    const ListeningMode mode = settings().listeningMode();
    if (body() == ProgressBody::doneView) {
        painter.save();
        const QPointF centre = QRectF(rect()).center();
        const double scale = std::max(0.00001, m_doneShown);
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.setOpacity(m_doneShown);
        if (page.hasNextPage()) {
            const QFont font = PromptFont::systemFont(28, QFont::Bold);
            const QString label = QStringLiteral("Next Page");
            const QFontMetricsF metrics(font);
            const double symbol = 28;
            const double contentWidth = symbol + 12 + metrics.horizontalAdvance(label);
            const QSizeF size(contentWidth + 64, std::max(symbol, metrics.height()) + 32);
            const QRectF button(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                                size.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(appAccentColor());
            painter.drawRoundedRect(button, button.height() / 2, button.height() / 2);
            const double x = button.left() + 32;
            PromptIcons::paint(painter, PromptIcon::play, QRectF(x, centre.y() - symbol / 2, symbol, symbol),
                               Qt::white);
            paintLine(painter, QRectF(x + symbol + 12, button.top(), contentWidth, button.height()), label,
                      font, Qt::white, Qt::ElideNone);
            m_nextPageButton = button;
            m_hits->add({button, [this] { requestNextPage(); }, {}});
        } else {
            const QFont font = PromptFont::systemFont(32, QFont::Bold);
            const double symbol = 60;
            const double textHeight = QFontMetricsF(font).height();
            const double top = centre.y() - (symbol + 12 + textHeight) / 2;
            PromptIcons::paint(painter, PromptIcon::checkmarkCircle,
                               QRectF(centre.x() - symbol / 2, top, symbol, symbol), standardGreen);
            paintLine(painter, QRectF(0, top + symbol + 12, width(), textHeight), QStringLiteral("Done!"),
                      font, Qt::white, Qt::ElideNone, Qt::AlignCenter);
        }
        painter.restore();
    } else {
        const QRectF bar = bottomBarRect();
        const QRectF wave(bar.left(), bar.center().y() - 16, std::min(240.0, bar.width()), 32);
        AudioWaveformProgressView::paint(painter, wave, rec ? rec->audioLevels() : QVector<double>(),
                                         progress().progressFraction());
        double right = bar.right();
        const QRectF mic = micButtonRect();
        if (!mic.isEmpty()) {
            const bool listening = rec && rec->isListening();
            painter.setPen(Qt::NoPen);
            painter.setBrush(dimWhite(0.15));
            painter.drawEllipse(mic);
            QColor yellow = standardYellow;
            yellow.setAlphaF(0.8f);
            const QRectF symbol(mic.center().x() - 8, mic.center().y() - 8, 16, 16);
            PromptIcons::paint(painter, listening ? PromptIcon::mic : PromptIcon::micSlash, symbol,
                               listening ? yellow : dimWhite(0.4));
            m_hits->add({mic, [this] { toggleListening(); }, {}});
            right = mic.left() - barGap;
        }
        if (mode == ListeningMode::wordTracking && rec) {
            const double left = wave.right() + barGap;
            paintLine(painter, QRectF(left, bar.top(), std::max(0.0, right - left), bar.height()),
                      lastWords(rec->lastSpokenText(), 5), PromptFont::systemFont(18, QFont::Medium),
                      dimWhite(0.5), Qt::ElideLeft);
        }
    }
}

QRectF ExternalDisplayView::clockRect(const QSizeF& size) const
{
    return mirrorTransform().mapRect(QRectF(width() - 40 - size.width(), 20, size.width(), size.height()));
}

QGraphicsEffect* ExternalDisplayView::makeClockEffect() const
{
    if (!m_mirrorAxis)
        return nullptr;
    const QPointF scale = mirrorScale(m_mirrorAxis);
    return new MirrorEffect(scale.x(), scale.y());
}

bool ExternalDisplayView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollView() && m_mirrorAxis && !m_remapping &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF scale = mirrorScale(m_mirrorAxis);
        const QSizeF size = scrollView()->size();
        QPointF local = mouse->position();
        if (scale.x() < 0)
            local.setX(size.width() - local.x());
        if (scale.y() < 0)
            local.setY(size.height() - local.y());
        if (local != mouse->position()) {
            QMouseEvent mapped(mouse->type(), local, scrollView()->mapToGlobal(local), mouse->button(),
                               mouse->buttons(), mouse->modifiers());
            m_remapping = true;
            QCoreApplication::sendEvent(scrollView(), &mapped);
            m_remapping = false;
            return true;
        }
    }
    return OverlayViewBase::eventFilter(watched, event);
}
