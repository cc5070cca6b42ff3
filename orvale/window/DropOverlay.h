#pragma once

#include <QWidget>

// The box shown while a file is dragged over the editor: a dashed accent outline 8 pixels
// inside the pane with a symbol and two lines about what can be dropped.
class DropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DropOverlay(QWidget* parent = nullptr);

    static constexpr int inset = 8;
    static QString title();
    static QString caption();

protected:
    void paintEvent(QPaintEvent* event) override;
};
