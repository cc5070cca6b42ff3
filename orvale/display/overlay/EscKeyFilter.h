#pragma once

#include <QObject>

#include <functional>

// An application-wide key filter for the Esc key. It sees the keys of every window of the
// application while one of them has the keyboard, and consumes Esc only.
class EscKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit EscKeyFilter(std::function<void()> onEscape, QObject* parent = nullptr);
    ~EscKeyFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onEscape;
};
