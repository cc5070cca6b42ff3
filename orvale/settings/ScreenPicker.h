#pragma once

#include "orvale/core/NotchSettings.h"
#include "orvale/platform/panels/ScreenSource.h"

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;
class ScreenRow;

// A list of screens for one display-number setting: the row of the screen whose number the
// setting holds is marked, and a click on a row writes its number. Ends with a Refresh button
// that only asks its owner to refresh; the owner hands in the list.
class ScreenPicker : public QWidget {
    Q_OBJECT
public:
    // `key` is one of the display-number settings (pinnedScreenID, fullscreenScreenID,
    // externalScreenID). Without an empty-list message an empty list shows no notice.
    ScreenPicker(NotchSettings& settings, NotchSettings::Key key, std::optional<QString> emptyMessage = {},
                 QWidget* parent = nullptr);

    void setScreens(const QList<ScreenInfo>& screens);
    const QList<ScreenInfo>& screens() const { return m_screens; }
    QList<ScreenRow*> rows() const { return m_rows; }
    QWidget* emptyNotice() const { return m_notice; }
    QAbstractButton* refreshButton() const { return m_refresh; }

signals:
    void refreshRequested();

private:
    quint32 setting() const;
    void choose(quint32 id);
    void syncMarks();

    NotchSettings& m_settings;
    NotchSettings::Key m_key;
    std::optional<QString> m_emptyMessage;
    QList<ScreenInfo> m_screens;
    QList<ScreenRow*> m_rows;
    QWidget* m_notice = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QAbstractButton* m_refresh = nullptr;
};
