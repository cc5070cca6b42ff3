/*
 * Builds a modal sheet in one pass: the constructor stacks icon, name block, description, link,
 * divider, credits and OK in a vertical layout on a content widget, then hands that widget to
 * FittedSheet. Two helpers make the labels and the rounded icon, and a small button class draws
 * the website link. The layout has to be activated before the hand-over, because the content's
 * size is read there. A click on OK and an unmodified Return that reaches the sheet both end in
 * dismiss, which accepts the dialog.
 */
#include "orvale/window/AboutView.h"

#include "orvale/app/Style.h"
#include "orvale/app/SymbolIcon.h"
#include "orvale/window/AccentButton.h"
#include "orvale/window/FittedSheet.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int sheetWidth = 320;
constexpr int iconSize = 80;
constexpr double iconRadius = 18;

// The colour goes into the label's own palette, so nothing else on the sheet changes with it. With
// the plain text format, characters such as < in a translated string are shown as they are instead
// of starting markup.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

// Draws the image as a rounded square at the screen's pixel density: at a ratio of 1.5 the pixmap
// has 120 by 120 pixels, while the drawing below still works in 80 by 80 units. The source is
// stretched to the square whatever its proportions. An image that cannot be loaded gives a null
// pixmap, and the constructor then adds no icon label.
QPixmap roundedIcon(const QString& path, double dpr)
{
    const QPixmap source(path);
    if (source.isNull())
        return {};
    QPixmap image(int(iconSize * dpr), int(iconSize * dpr));
    image.setDevicePixelRatio(dpr);
    // The pixels of a new pixmap are undefined, and the corners outside the clip are not painted
    // below.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, iconSize, iconSize), iconRadius, iconRadius);
    painter.setClipPath(clip);
    painter.drawPixmap(QRectF(0, 0, iconSize, iconSize), source, QRectF(source.rect()));
    return image;
}

// The capsule link of the sheet.
class LinkCapsule : public QAbstractButton {
public:
    explicit LinkCapsule(QWidget* parent) : QAbstractButton(parent)
    {
        // This class has no Q_OBJECT, so the text is looked up in AboutView's translation context.
        setText(AboutView::tr("Website"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setToolTip(AboutView::websiteAddress());
    }

    // The width is left padding 14, symbol 13, gap 5, the text and right padding 14: a text 50
    // wide gives 96. paintEvent places the symbol at 14 and the text at 32 from the same numbers,
    // so both must change together.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(Style::font(12, QFont::Medium));
        return QSize(14 + 13 + 5 + metrics.horizontalAdvance(text()) + 14, metrics.height() + 14);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        QPainterPath capsule;
        const QRectF box = QRectF(rect());
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        // Pressed wins over hovered or focused, which wins over the resting tint.
        painter.fillPath(capsule, Style::primaryAt(pal, isDown()                       ? 0.14
                                                        : (underMouse() || hasFocus()) ? 0.11
                                                                                       : 0.08));
        if (hasFocus()) {
            // The desktop's focus colour, as on the sheet's other button.
            QPainterPath ring;
            // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole ring
            // inside the widget.
            const QRectF inner = box.adjusted(1, 1, -1, -1);
            ring.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
            painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
            painter.drawPath(ring);
        }
        const QColor color = Style::primary(pal);
        SymbolIcon::paint(painter, QStringLiteral("chevron.left.forwardslash.chevron.right"),
                          QRectF(14, (height() - 13) / 2.0, 13, 13), color);
        painter.setFont(Style::font(12, QFont::Medium));
        painter.setPen(color);
        painter.drawText(QRectF(14 + 13 + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

    // paintEvent reads underMouse, so entering and leaving each ask for a repaint.
    void enterEvent(QEnterEvent* event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }
};

} // namespace

AboutView::AboutView(QWidget* parent, const QString& iconPath) : QDialog(parent)
{
    setWindowTitle(tr("About orvale"));
    setWindowModality(Qt::WindowModal);

    auto* content = new QWidget(this);
    content->setFixedWidth(sheetWidth);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const QPalette pal = palette();
    const QPixmap icon = iconPath.isEmpty() ? QPixmap() : roundedIcon(iconPath, devicePixelRatioF());
    if (!icon.isNull()) {
        // Created with the sheet as parent, the widgets move under content when its layout takes
        // them in.
        m_icon = new QLabel(this);
        m_icon->setPixmap(icon);
        m_icon->setFixedSize(iconSize, iconSize);
        layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    }

    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(4);
    m_name = textLabel(QStringLiteral("orvale"), Style::font(20, QFont::Bold), Style::primary(pal), this);
    m_version = textLabel(versionText(), Style::font(12), Style::secondary(pal), this);
    nameBlock->addWidget(m_name);
    nameBlock->addWidget(m_version);
    layout->addLayout(nameBlock);

    auto* description =
        textLabel(tr("A privacy-safe teleprompter that highlights your script in real-time as you "
                     "speak, sitting discreetly below your screen's top edge."),
                  Style::font(13), Style::secondary(pal), this);
    description->setWordWrap(true);
    description->setContentsMargins(16, 0, 16, 0);
    // Taking off the layout's margin of 24 on both sides leaves 272; the label's own margins of 16
    // narrow the wrapped text to 240.
    description->setFixedWidth(sheetWidth - 48);
    layout->addWidget(description);

    m_website = new LinkCapsule(this);
    layout->addWidget(m_website, 0, Qt::AlignHCenter);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    // A plain line frame is drawn in the WindowText colour, so that role carries the divider's
    // tint.
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, Style::primaryAt(pal, 0.12));
    divider->setPalette(dividerPalette);
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(20, 0, 20, 0);
    dividerRow->addWidget(divider);
    layout->addLayout(dividerRow);

    auto* credits = new QVBoxLayout;
    credits->setSpacing(4);
    credits->addWidget(textLabel(tr("Made for speakers who would rather face their audience."),
                                 Style::font(11, QFont::Medium), Style::secondary(pal), this));
    credits->addWidget(textLabel(tr("Offline speech recognition by PocketSphinx."), Style::font(11),
                                 Style::tertiary(pal), this));
    credits->addWidget(textLabel(tr("Built with Qt."), Style::font(11), Style::tertiary(pal), this));
    for (int i = 0; i < credits->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(credits->itemAt(i)->widget()))
            label->setWordWrap(true);
    }
    layout->addLayout(credits);

    auto* ok = new AccentButton(tr("OK"), 6, Style::font(12, QFont::Medium), this);
    ok->setPadding(16, 4);
    ok->setMinimumButtonWidth(64);
    m_ok = ok;
    layout->addSpacing(4);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    ok->setFocus();

    connect(m_website, &QAbstractButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(websiteAddress())); });
    connect(ok, &QAbstractButton::clicked, this, &AboutView::dismiss);

    // A layout otherwise settles later, when events are processed. Activated now, it applies its
    // size constraint, so content->size() below is already the final size.
    layout->activate();
    // On a small or much scaled screen the sheet is as large as fits and its content scrolls.
    m_scroll = FittedSheet::install(*this, content, content->size());
}

QString AboutView::defaultIconPath()
{
    return QStringLiteral(":/icons/AppIcon.png");
}

// The version is read at the time of the call, so it must be set on the application before the
// sheet is built.
QString AboutView::versionText()
{
    const QString version = QCoreApplication::applicationVersion();
    return tr("Version %1").arg(version.isEmpty() ? QStringLiteral("1.0") : version);
}

// The macro comes from the build and must expand to a string literal, since QStringLiteral accepts
// nothing else.
QString AboutView::websiteAddress()
{
    return QStringLiteral(ORVALE_WEBSITE_URL);
}

void AboutView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

// QDialog's own Return handling looks for a default QPushButton, and OK is not one, so Return is
// taken here. Other keys go on to QDialog, where Escape rejects the sheet.
void AboutView::keyPressEvent(QKeyEvent* event)
{
    // OK is the sheet's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        dismiss();
        return;
    }
    QDialog::keyPressEvent(event);
}
