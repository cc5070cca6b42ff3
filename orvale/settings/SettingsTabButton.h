#pragma once

#include "orvale/settings/SettingsTab.h"

#include <QAbstractButton>

// A row of the settings sidebar: the tab's symbol and title, tinted with the accent while its
// page is shown.
class SettingsTabButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsTabButton(SettingsTab tab, QWidget* parent = nullptr);

    SettingsTab tab() const { return m_tab; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsTab m_tab;
};
