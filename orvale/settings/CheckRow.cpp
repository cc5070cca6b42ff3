/*
 * Places a checkbox beside a title and description and makes the rest of the row act as the box's
 * label. Clicks on either end in the box's clicked signal, which is passed on as clickedByUser.
 */
#include "orvale/settings/CheckRow.h"

#include "orvale/settings/SettingsRows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

CheckRow::CheckRow(const QString& title, const QString& description, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_box = new QCheckBox(this);
    m_box->setAccessibleName(title);
    row->addWidget(m_box, 0, Qt::AlignTop);
    auto* text = SettingsRows::stack(2);
    m_title = SettingsRows::sectionHeader(title, this);
    m_description = SettingsRows::caption(description, this);
    text->addWidget(m_title);
    text->addWidget(m_description);
    row->addLayout(text, 1);
    // Qt emits clicked for user clicks and click(), but not for setChecked(), so showing a stored
    // state through setChecked() doesn't announce a user action.
    connect(m_box, &QAbstractButton::clicked, this, &CheckRow::clickedByUser);
}

bool CheckRow::isChecked() const
{
    return m_box->isChecked();
}

void CheckRow::setChecked(bool checked)
{
    m_box->setChecked(checked);
}

void CheckRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The label toggles the box, as a checkbox's own text would.
    if (event->button() == Qt::LeftButton && m_box->isEnabled() &&
        !m_box->geometry().contains(event->position().toPoint())) {
        // Using click() rather than setChecked() both toggles the box and emits clicked, so
        // listeners hear of it.
        m_box->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
