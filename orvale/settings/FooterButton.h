#pragma once

#include <QPushButton>

// A button of the sheet's footer ("Reset All", "Done"). Focused, it shows the focus ring in
// the highlight colour, also when drawn flat, where the style shows none.
class FooterButton : public QPushButton {
    Q_OBJECT
public:
    explicit FooterButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
