#pragma once

#include <QLabel>
#include <QTimer>

// A short message over the top of the window's content that says why something the user did was
// not taken, without a dialog in the way of typing. It goes by itself after a while; the same
// message again while it shows keeps it up rather than showing it twice.
class EditNotice : public QLabel {
    Q_OBJECT
public:
    explicit EditNotice(QWidget* parent);

    static constexpr int shownMs = 6000;

    void showMessage(const QString& message);
    // The message shown, empty while none is.
    QString message() const { return isVisible() ? text() : QString(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QTimer m_hideTimer;
};
