#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>

// Keeps the prompter's panels above every other window. They bypass the window manager, and
// some managers (xfwm4) stack a window mapped later, a full-screen one included, above them. So
// every restack among the screen's top-level windows is looked at, and when another program's
// window has come above a kept one, the kept ones are raised again. Raising never moves the
// keyboard. Nothing is kept on displays other than X11.
class StackingGuard : public QObject, public QAbstractNativeEventFilter {
public:
    static StackingGuard& instance();

    // Kept above others while it is visible, until removed or destroyed.
    void keep(QWidget* window);
    void release(QWidget* window);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    StackingGuard();
    void watchRoot();
    void scheduleCheck();
    // Raises the kept windows when a viewable window of another program is above one of them.
    void check();
    bool isKept(std::uint32_t window) const;

    QList<QPointer<QWidget>> m_windows;
    QTimer m_check;
    QElapsedTimer m_lastRaise;
    std::uint32_t m_root = 0;
    bool m_watching = false;
    // The root's events about its children that only this guard asked for.
    bool m_swallowRootEvents = false;
};
