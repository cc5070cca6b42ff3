#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <vector>

// The row of progress capsules under the onboarding steps: the current one long and in
// the accent colour, the others short dots.
class OnboardingProgress : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingProgress(int count, QWidget* parent = nullptr);

    void setCurrent(int index);
    double capsuleWidth(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::unique_ptr<QVariantAnimation>> m_emphasis;
};
