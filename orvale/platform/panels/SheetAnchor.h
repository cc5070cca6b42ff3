#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QDialog;
class QWindow;

// Holds a window-modal sheet to the window it belongs to, on every window manager: it is the
// window's transient, placed centred on it before it maps and put back there when the manager
// placed it elsewhere (kwin puts a dialog at the top edge of the screen); and while it is up, a
// click on its window hands the keyboard back to the sheet, since the blocked window drops every
// key (Esc among them). Lives as a child of the sheet.
class SheetAnchor : public QObject {
public:
    static void attach(QDialog* sheet);

    // Where a frame of `frameSize` goes to be centred on `windowFrame`, kept inside `available`
    // (from its top-left when it is larger).
    static QPoint centredOn(const QRect& windowFrame, const QSize& frameSize, const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SheetAnchor(QDialog* sheet);
    QWidget* window() const;
    // Moves the sheet to the centre of its window; with `whenAway`, only when it is not there.
    void place(bool whenAway);
    void focusMoved(QWindow* focus);

    // A QWidget pointer: the filter still sees events while the dialog's own destructor has run.
    QPointer<QWidget> m_sheet;
    QPointer<QWindow> m_watchedHandle;
    // Moves of the window manager's own in the first seconds after the sheet mapped are put back;
    // a person's drags later are left alone.
    bool m_lookedAfterMapping = false;
};
