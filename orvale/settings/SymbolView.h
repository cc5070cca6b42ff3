#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One symbol image drawn at the widget's size in one colour, sharp at every scale.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, double size, const QColor& color, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    QString name() const { return m_name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    double m_size;
    QColor m_color;
};
