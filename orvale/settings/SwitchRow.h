#pragma once

#include <QWidget>

class QLabel;
class ToggleSwitch;

// A labelled switch: the title as a section header at the leading edge, the switch at the
// trailing edge. Only the user's flips are reported; setChecked shows a value quietly.
class SwitchRow : public QWidget {
    Q_OBJECT
public:
    explicit SwitchRow(const QString& title, QWidget* parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    ToggleSwitch* toggle() const { return m_switch; }
    QLabel* title() const { return m_title; }

signals:
    void toggledByUser(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_title = nullptr;
    ToggleSwitch* m_switch = nullptr;
};
