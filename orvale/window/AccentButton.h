#pragma once

#include <QAbstractButton>

// A push button drawn as a rounded rectangle filled with the accent colour and a white
// label, as the sheets' primary actions are.
class AccentButton : public QAbstractButton {
    Q_OBJECT
public:
    AccentButton(const QString& text, double cornerRadius, const QFont& font, QWidget* parent = nullptr);

    void setPadding(int horizontal, int vertical);
    void setMinimumButtonWidth(int width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_cornerRadius;
    int m_paddingH = 12;
    int m_paddingV = 5;
    int m_minimumWidth = 0;
};
