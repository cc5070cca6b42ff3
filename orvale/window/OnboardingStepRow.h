#pragma once

#include <QVariantAnimation>
#include <QWidget>

// One step of the onboarding list: a tinted badge with the step's symbol, its title and
// detail. Draws its own entrance (fade, rise, growth) and emphasis as the current step.
class OnboardingStepRow : public QWidget {
    Q_OBJECT
public:
    OnboardingStepRow(const QString& symbol, const QString& title, const QString& detail,
                      QWidget* parent = nullptr);

    // Entrance from 0 (not yet appeared) to 1, delayed by `delayMs`.
    void setAppeared(bool appeared, int delayMs);
    void setCurrent(bool current);

    double rowOpacity() const;
    double rowScale() const;
    double rowOffset() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double entrance() const;
    double emphasis() const;
    QRect detailRect(int width) const;

    QString m_symbol;
    QString m_title;
    QString m_detail;
    QVariantAnimation m_entrance;
    QVariantAnimation m_emphasis;
};
