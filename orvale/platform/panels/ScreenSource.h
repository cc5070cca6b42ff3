#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QScreen;

// One screen as the overlay sees it: its display number, its whole frame and the part of
// it that the desktop's panels leave free. Qt's global coordinates (y grows downwards).
struct ScreenInfo {
    quint32 id = 0;
    QRectF frame;
    QRectF available;
    // The maker's model when the screen reports one, else the output's name.
    QString name;
};

// The screen list, the main screen and the pointer, behind an interface so that the
// overlay's placement rules can be driven without a display.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    // In the platform's order.
    virtual QList<ScreenInfo> screens() const = 0;
    // Index into screens() of the screen of the focused window, else the primary screen.
    virtual std::optional<int> mainScreenIndex() const = 0;
    virtual QPointF pointerPosition() const = 0;

    // The desktop's own source.
    static ScreenSource& system();
};

class QtScreenSource : public ScreenSource {
public:
    QList<ScreenInfo> screens() const override;
    std::optional<int> mainScreenIndex() const override;
    QPointF pointerPosition() const override;
};

// A stable number for a screen: FNV-1a over its name, maker, model and serial. 0 means
// "none chosen" in the settings, so a hash of 0 becomes 1.
quint32 displayID(const QString& name, const QString& manufacturer, const QString& model,
                  const QString& serialNumber);
// 0 for no screen.
quint32 displayID(const QScreen* screen);
ScreenInfo screenInfo(const QScreen* screen);
