#include "orvale/settings/SegmentedControl.h"

#include "orvale/app/Style.h"
#include "orvale/core/SharedColors.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

QString segmentRules(const QPalette& palette)
{
    const QColor border = Style::primaryAt(palette, 0.18);
    const QColor checked = Style::primaryAt(palette, 0.12);
    return QStringLiteral("QPushButton { border: 1px solid %1; border-left-width: 0; padding: 3px 10px;"
                          " background: transparent; color: %3; }"
                          "QPushButton[first=\"true\"] { border-left-width: 1px; border-top-left-radius: 6px;"
                          " border-bottom-left-radius: 6px; }"
                          "QPushButton[last=\"true\"] { border-top-right-radius: 6px;"
                          " border-bottom-right-radius: 6px; }"
                          "QPushButton:checked { background: %2; }")
        .arg(border.name(QColor::HexArgb), checked.name(QColor::HexArgb),
             Style::primary(palette).name(QColor::HexArgb));
}

} // namespace

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles.at(i), this);
        button->setCheckable(true);
        // Return belongs to the sheet's Done button.
        button->setAutoDefault(false);
        button->setFont(Style::font(12));
        button->setProperty("first", i == 0);
        button->setProperty("last", i == titles.size() - 1);
        layout->addWidget(button, 1);
        m_group->addButton(button, i);
    }
    setStyleSheet(segmentRules(palette()));
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::activated);
}

int SegmentedControl::currentIndex() const
{
    return m_group->checkedId();
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (QAbstractButton* button = m_group->button(index))
        button->setChecked(true);
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    return m_group->button(index);
}

int SegmentedControl::count() const
{
    return int(m_group->buttons().size());
}
