#pragma once

#include <QWidget>

// Fades the editor's text out towards its top and bottom edges by painting the window's
// background over them: over the top 3 % and the bottom 7 % of the height.
class EditorFade : public QWidget {
    Q_OBJECT
public:
    explicit EditorFade(QWidget* parent = nullptr);

    static constexpr double topFade = 0.03;
    static constexpr double bottomFade = 0.07;

protected:
    void paintEvent(QPaintEvent* event) override;
};
