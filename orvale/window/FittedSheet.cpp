/*
 * Puts fixed-size content in a frameless scroll area that fills a sheet, then fixes the sheet to
 * what Style::fittedSize grants.
 */
#include "orvale/window/FittedSheet.h"

#include "orvale/app/Style.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace FittedSheet {

// The sheet must not have a layout yet, and the scroll area takes ownership of the content.
QScrollArea* install(QWidget& sheet, QWidget* content, QSize wanted)
{
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* scroll = new QScrollArea(&sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    content->setAutoFillBackground(false);
    content->setFixedSize(wanted);
    scroll->setWidget(content);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(scroll);

    // With 400x900 wanted, 700 granted in height and a bar 14 wide, the second request is 414x900.
    QSize size = Style::fittedSize(wanted, &sheet);
    // A cut height brings a vertical bar: room for it, so the width is not cut as well.
    if (size.height() < wanted.height())
        size = Style::fittedSize(
            QSize(wanted.width() + scroll->verticalScrollBar()->sizeHint().width(), wanted.height()), &sheet);
    sheet.setFixedSize(size);
    return scroll;
}

} // namespace FittedSheet
