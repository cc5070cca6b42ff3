#pragma once

#include <QAbstractButton>
#include <QColor>

// A card of a row of choices: its content on a rounded fill, with a border while it is the
// chosen one. Cards of a row share the row's width equally. Clicking reports through clicked.
class SelectionCard : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QColor selectedFill;
        QColor selectedBorder;
        double verticalPadding = 12;
    };
    SelectionCard(const Look& look, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The content's height; it is centred horizontally in the card.
    virtual double contentHeight() const = 0;
    virtual void paintContent(QPainter& painter, const QRectF& content) = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    bool m_selected = false;
};
