/*
 * Puts a title and a switch in one row and makes the title clickable as well. A left release on
 * the title becomes a click() on the switch, so both routes reach toggledByUser through the
 * switch's clicked signal, which setChecked() does not emit.
 */
#include "orvale/settings/SwitchRow.h"

#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

SwitchRow::SwitchRow(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_title = SettingsRows::sectionHeader(title, this);
    row->addWidget(m_title);
    row->addStretch(1);
    m_switch = new ToggleSwitch(this);
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch);
    connect(m_switch, &QAbstractButton::clicked, this, &SwitchRow::toggledByUser);
}

bool SwitchRow::isChecked() const
{
    return m_switch->isChecked();
}

void SwitchRow::setChecked(bool checked)
{
    m_switch->setChecked(checked);
}

void SwitchRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The title flips the switch as the switch itself does.
    if (event->button() == Qt::LeftButton && m_title->geometry().contains(event->position().toPoint()) &&
        m_switch->isEnabled()) {
        // setChecked() would flip the switch without emitting clicked, and toggledByUser would
        // stay silent.
        m_switch->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
