#pragma once

#include <QAbstractButton>

// A plain toolbar button whose label is a row of an optional coloured dot, an optional
// symbol and a text, each in its own font.
class ToolbarLabelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToolbarLabelButton(QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, double size);
    QString symbol() const { return m_symbol; }
    void setDotVisible(bool visible);
    bool isDotVisible() const { return m_dotVisible; }
    void setSpacing(int spacing);
    // Texts the button may show in turn: it is as wide as the widest, so that what stands
    // beside it keeps its place when the text changes.
    void setReservedTexts(const QStringList& texts);
    // The label's emphasis: the window text at this opacity.
    void setLabelOpacity(double opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    QStringList m_reservedTexts;
    double m_symbolSize = 10;
    bool m_dotVisible = false;
    int m_spacing = 4;
    double m_labelOpacity = 0.55;
    bool m_hovered = false;
};
