#pragma once

#include <QIcon>
#include <QVariantAnimation>
#include <QWidget>

// The onboarding sheet's icon and welcome title, which grow and fade in on first display.
class OnboardingHeader : public QWidget {
    Q_OBJECT
public:
    // An empty icon draws the fallback symbol in the accent colour.
    OnboardingHeader(const QIcon& icon, const QString& title, QWidget* parent = nullptr);

    void setAppeared(bool appeared);
    bool showsFallbackSymbol() const { return m_icon.isNull(); }
    double entrance() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
    QString m_title;
    QVariantAnimation m_entrance;
};
