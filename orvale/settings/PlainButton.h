#pragma once

#include <QAbstractButton>
#include <QFont>

class QLabel;
class SymbolView;

// A button drawn as its label alone: an optional symbol before a text. It never takes Return,
// so the sheet's default button keeps it.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        double symbolSize = 10;
        double textSize = 11;
        QFont::Weight textWeight = QFont::Medium;
        int spacing = 4;
    };
    PlainButton(const QString& text, const Look& look, const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
