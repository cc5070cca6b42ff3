#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The invitation shown over an empty document: a symbol and two lines of text. Clicks pass
// through to the editor beneath. Fades in and out.
class EditorPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit EditorPlaceholder(QWidget* parent = nullptr);

    // Shows or hides with a fade; the widget stays hidden while fully faded out.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

    static QString title();
    static QString caption();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation m_opacity;
    bool m_shown = false;
};
