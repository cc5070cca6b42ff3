#pragma once

#include <QAbstractButton>

// A small on/off switch. Clicking it (or Space) reports through QAbstractButton::clicked;
// setChecked shows a value without reporting a click.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
