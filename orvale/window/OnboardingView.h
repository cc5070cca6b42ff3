#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

class AccentButton;
class QAbstractButton;
class OnboardingHeader;
class OnboardingProgress;
class OnboardingStepRow;
class QPushButton;
class QScrollArea;

// The first-run walkthrough: three steps, "Next" through them, "Get started" on the last,
// or "Skip" at once. It reports the choice through its callbacks and never closes itself;
// its presenter shows it in a sheet and closes it.
class OnboardingView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int step READ step)
public:
    struct Step {
        QUuid id;
        QString symbol;
        QString title;
        QString detail;
    };

    OnboardingView(std::function<void()> onFinish, std::function<void()> onSkip, QWidget* parent = nullptr);
    ~OnboardingView() override;

    static constexpr int sheetWidth = 460;
    static constexpr int sheetHeight = 540;

    int step() const { return m_step; }
    bool appeared() const { return m_appeared; }
    const QList<Step>& steps() const { return m_steps; }

    // The primary button: "Next", or "Get started" on the last step. Return presses it.
    QAbstractButton* primaryButton() const;
    QPushButton* skipButton() const { return m_skipButton; }
    OnboardingStepRow* stepRow(int index) const;
    OnboardingProgress* progress() const { return m_progress; }
    OnboardingHeader* header() const { return m_header; }
    // Holds the content at its full size; it scrolls where the screen has less room.
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void pressPrimary();
    void syncStep();

    std::function<void()> m_onFinish;
    std::function<void()> m_onSkip;
    int m_step = 0;
    bool m_appeared = false;
    QList<Step> m_steps;

    OnboardingHeader* m_header = nullptr;
    QList<OnboardingStepRow*> m_rows;
    OnboardingProgress* m_progress = nullptr;
    QPushButton* m_skipButton = nullptr;
    AccentButton* m_primaryButton = nullptr;
    QScrollArea* m_scroll = nullptr;
};
