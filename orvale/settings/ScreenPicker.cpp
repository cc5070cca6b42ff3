/*
 * Lists screens as clickable rows and marks the one that a setting names. A click writes the
 * setting through choose, and the mark moves when the settings report the change back, so changes
 * made elsewhere show up the same way. m_key decides which of the three settings is read and
 * written. setScreens replaces the rows as a whole.
 */
#include "orvale/settings/ScreenPicker.h"

#include "orvale/settings/PlainButton.h"
#include "orvale/settings/ScreenRow.h"
#include "orvale/settings/SettingsRows.h"

#include <QVBoxLayout>

ScreenPicker::ScreenPicker(NotchSettings& settings, NotchSettings::Key key,
                           std::optional<QString> emptyMessage, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_key(key), m_emptyMessage(std::move(emptyMessage))
{
    auto* layout = SettingsRows::stack(8);
    setLayout(layout);
    m_rowsLayout = SettingsRows::stack(8);
    layout->addLayout(m_rowsLayout);
    if (m_emptyMessage) {
        m_notice = SettingsRows::notice(*m_emptyMessage, this);
        layout->addWidget(m_notice);
    }
    m_refresh =
        new PlainButton(tr("Refresh"), {.symbol = QStringLiteral("arrow.clockwise"), .symbolSize = 10},
                        SettingsRows::toneColor(SettingsRows::Tone::secondary), this);
    layout->addWidget(m_refresh, 0, Qt::AlignLeft);
    connect(m_refresh, &QAbstractButton::clicked, this, &ScreenPicker::refreshRequested);
    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key changed) {
        if (changed == m_key)
            syncMarks();
    });
    // Starts with no rows, which also shows the notice, if there is one, until a list is handed
    // in.
    setScreens({});
}

void ScreenPicker::setScreens(const QList<ScreenInfo>& screens)
{
    m_screens = screens;
    for (ScreenRow* row : m_rows)
        row->deleteLater();
    m_rows.clear();
    for (const ScreenInfo& screen : screens) {
        auto* row = new ScreenRow(screen, this);
        const quint32 id = screen.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { choose(id); });
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
    if (m_notice)
        m_notice->setVisible(screens.isEmpty());
    syncMarks();
}

quint32 ScreenPicker::setting() const
{
    switch (m_key) {
    case NotchSettings::Key::pinnedScreenID:
        return m_settings.pinnedScreenID();
    case NotchSettings::Key::fullscreenScreenID:
        return m_settings.fullscreenScreenID();
    case NotchSettings::Key::externalScreenID:
        return m_settings.externalScreenID();
    // For another key the setting reads as 0, and choose writes nothing.
    default:
        return 0;
    }
}

void ScreenPicker::choose(quint32 id)
{
    switch (m_key) {
    case NotchSettings::Key::pinnedScreenID:
        m_settings.setPinnedScreenID(id);
        break;
    case NotchSettings::Key::fullscreenScreenID:
        m_settings.setFullscreenScreenID(id);
        break;
    case NotchSettings::Key::externalScreenID:
        m_settings.setExternalScreenID(id);
        break;
    default:
        break;
    }
}

void ScreenPicker::syncMarks()
{
    const quint32 chosen = setting();
    // If no listed screen has the number, no row is marked; the setting itself stays as it is.
    for (ScreenRow* row : m_rows)
        row->setSelected(row->screen().id == chosen);
}
