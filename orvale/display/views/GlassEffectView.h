#pragma once

#include <QWidget>

// The backdrop under the floating overlay when floatingGlassEffect is on: the same fixed tint
// as NotchBlurView (there is no emphasised glass here). Sized by its parent, no state.
class GlassEffectView : public QWidget {
    Q_OBJECT
public:
    explicit GlassEffectView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
