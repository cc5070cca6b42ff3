#pragma once

#include <QWidget>

// The backdrop under the pinned overlay when overlayTransparency is on: the fixed tint that
// stands in for a behind-window blur (BackdropTint). It takes the size its parent gives it and
// keeps no state; the owner clips it to its outline and lays its black layer over it.
class NotchBlurView : public QWidget {
    Q_OBJECT
public:
    explicit NotchBlurView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
