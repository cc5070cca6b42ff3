#pragma once

#include "orvale/platform/panels/ScreenSource.h"

#include <QAbstractButton>

class QLabel;
class SymbolView;

// One screen of a screen picker: its symbol, name and size, marked when it is the chosen one.
class ScreenRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit ScreenRow(const ScreenInfo& screen, QWidget* parent = nullptr);

    const ScreenInfo& screen() const { return m_screen; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // "1512×982": the frame's size in points, fractions dropped.
    static QString sizeLine(const QSizeF& size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScreenInfo m_screen;
    bool m_selected = false;
    SymbolView* m_symbol = nullptr;
    QLabel* m_name = nullptr;
    SymbolView* m_check = nullptr;
};
