#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

// A checkbox whose label is a title over a description. Only the user's clicks are reported;
// setChecked shows a value quietly.
class CheckRow : public QWidget {
    Q_OBJECT
public:
    CheckRow(const QString& title, const QString& description, QWidget* parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    QCheckBox* box() const { return m_box; }
    QLabel* title() const { return m_title; }
    QLabel* description() const { return m_description; }

signals:
    void clickedByUser(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCheckBox* m_box = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
};
