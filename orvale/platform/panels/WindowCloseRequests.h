#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

// The window manager's close requests for one window (its close button, Alt+F4 on it). Qt
// drops them while a window-modal sheet blocks the window, so its owner hears of them here
// first. Nothing is heard on displays other than X11.
class WindowCloseRequests : public QObject, public QAbstractNativeEventFilter {
public:
    // `handler` answers whether it took the request; when it did not, Qt goes on as usual.
    WindowCloseRequests(QWidget* window, std::function<bool()> handler, QObject* parent = nullptr);
    ~WindowCloseRequests() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_handler;
    std::uint32_t m_protocolsAtom = 0;
    std::uint32_t m_deleteWindowAtom = 0;
};
