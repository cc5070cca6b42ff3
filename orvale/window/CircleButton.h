#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QVariantAnimation>

// A round floating button: an accent disc with a white symbol and a soft shadow. It grows
// a little and casts a deeper shadow while its action runs, shrinks while pressed and only
// takes presses inside its circle.
class CircleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CircleButton(QWidget* parent = nullptr);

    static constexpr int diameter = 44;
    // Room around the disc for the scale and the shadow.
    static constexpr int margin = 16;

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setActive(bool active);
    bool isActive() const { return m_active; }

    double currentScale() const;
    // Opacity the button is drawn at: 0.4 while disabled.
    double drawnOpacity() const { return isEnabled() ? 1.0 : 0.4; }

    QSize sizeHint() const override { return QSize(diameter + 2 * margin, diameter + 2 * margin); }

protected:
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QImage& shadowImage(bool strong);

    QString m_symbol;
    bool m_active = false;
    QVariantAnimation m_activeScale;
    QVariantAnimation m_pressScale;
    QImage m_shadows[2];
    double m_shadowRatio = 0;
};
