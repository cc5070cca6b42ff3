#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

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

    // On screen the change of fill, border and inks eases in and out over 0.2 s.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // 0 unselected, 1 selected; between while the change animates.
    double selectionPhase() const { return m_phase; }
    static constexpr int selectionMs = 200;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The content's height; it is centred horizontally in the card.
    virtual double contentHeight() const = 0;
    virtual void paintContent(QPainter& painter, const QRectF& content) = 0;
    void paintEvent(QPaintEvent* event) override;
    // `unselected` and `selected` mixed by the selection phase.
    QColor mixed(const QColor& unselected, const QColor& selected) const;

private:
    Look m_look;
    bool m_selected = false;
    double m_phase = 0;
    QVariantAnimation m_animation;
};
