/*
 * Builds the labels, rows, dividers and notices that settings pages are put together from. Colours
 * come from toneColor() or Style and are written into each widget's own palette when it is made,
 * so text made here goes through label() and setTone(). Nothing here keeps state: the caller
 * places what it gets in a layout.
 */
#include "orvale/settings/SettingsRows.h"

#include "orvale/app/Style.h"
#include "orvale/settings/SymbolView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The orange notice paints its own rounded tint.
class NoticeBox : public QWidget {
public:
    explicit NoticeBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = Style::systemOrange();
        tint.setAlphaF(0.08f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, tint);
    }
};

} // namespace

namespace SettingsRows {

// Reads the application's palette at the time of the call. The result is a plain colour, so a
// widget coloured with it does not follow a later palette change until the tone is set again.
QColor toneColor(Tone tone)
{
    const QPalette palette = QApplication::palette();
    switch (tone) {
    case Tone::primary:
        return Style::primary(palette);
    case Tone::secondary:
        return Style::secondary(palette);
    case Tone::tertiary:
        return Style::tertiary(palette);
    }
    // Reached only by a value outside the enumerators.
    return Style::primary(palette);
}

void setTone(QWidget* widget, Tone tone)
{
    // Changes a copy of the widget's palette, so its other roles stay. Both text roles are set, as
    // widgets differ in which one they draw with.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, toneColor(tone));
    palette.setColor(QPalette::Text, toneColor(tone));
    widget->setPalette(palette);
}

QVBoxLayout* pageColumn(QWidget* page)
{
    // Installs itself on `page`, which must not have a layout yet.
    auto* column = new QVBoxLayout(page);
    column->setSpacing(14);
    column->setContentsMargins(16, 16, 16, 16);
    column->setAlignment(Qt::AlignTop);
    return column;
}

QVBoxLayout* stack(int spacing)
{
    // Has no parent, unlike pageColumn(): the caller has to pass it to setLayout() or addLayout(),
    // which then takes ownership.
    auto* column = new QVBoxLayout;
    column->setSpacing(spacing);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

QLabel* label(const QString& text, double size, QFont::Weight weight, Tone tone, QWidget* parent,
              bool monospaced)
{
    auto* result = new QLabel(text, parent);
    // Markup is shown as typed: "<b>" in a message or an address appears as those three characters
    // instead of turning on bold.
    result->setTextFormat(Qt::PlainText);
    // Inside a button a label would take the button's text role and ignore its tone.
    result->setForegroundRole(QPalette::WindowText);
    result->setFont(monospaced ? Style::monoFont(size, weight) : Style::font(size, weight));
    setTone(result, tone);
    return result;
}

QLabel* sectionHeader(const QString& text, QWidget* parent)
{
    return label(text, 13, QFont::Medium, Tone::primary, parent);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    QLabel* result = label(text, 11, QFont::Normal, Tone::secondary, parent);
    result->setWordWrap(true);
    return result;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    // A plain frame line is drawn in the window text colour, so that role carries the faint
    // divider tint.
    palette.setColor(QPalette::WindowText, Style::primaryAt(QApplication::palette(), 0.12));
    line->setPalette(palette);
    return line;
}

QWidget* labelledRow(QWidget* leading, QWidget* trailing, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(leading);
    // The stretch takes the spare width and pushes `trailing` to the far edge.
    layout->addStretch(1);
    layout->addWidget(trailing);
    return row;
}

QWidget* notice(const QString& message, QWidget* parent)
{
    // Only the box is returned. ServerControls finds the message label among its children to
    // change the text, so keep it a QLabel inside the box.
    auto* box = new NoticeBox(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    layout->addWidget(
        new SymbolView(QStringLiteral("exclamationmark.triangle"), 11, Style::systemOrange(), box), 0,
        Qt::AlignVCenter);
    QLabel* text = label(message, 11, QFont::Normal, Tone::secondary, box);
    text->setWordWrap(true);
    // The stretch factor gives the message all the width beside the symbol, and it wraps within
    // that.
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return box;
}

} // namespace SettingsRows
