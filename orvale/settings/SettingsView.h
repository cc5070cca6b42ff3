#pragma once

#include "orvale/settings/SettingsSources.h"
#include "orvale/settings/SettingsTab.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMap>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class NotchSettings;
class PreviewControl;
class QPushButton;
class QStackedWidget;
class QuilloraService;
class SettingsTabButton;

// The settings sheet of the main window: a sidebar of the six pages, the page shown, and a
// footer with Reset All and Done. Every control writes its setting at once. While the sheet
// is up it keeps the live overlay preview on screen. A new sheet is made for every
// presentation, so each one opens on Appearance with fresh lists.
class SettingsView : public QDialog {
    Q_OBJECT
public:
    SettingsView(NotchSettings& settings, QuilloraService& service, const SettingsSources& sources = {},
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    NotchSettings& settings() const { return m_settings; }
    SettingsTab selectedTab() const { return m_selectedTab; }
    void selectTab(SettingsTab tab);
    QWidget* page(SettingsTab tab) const;
    SettingsTabButton* tabButton(SettingsTab tab) const;
    QPushButton* doneButton() const { return m_done; }
    QPushButton* resetButton() const { return m_reset; }
    PreviewControl* previewController() const { return m_preview.get(); }

    // Asks the reset question and resets on "Reset".
    void requestResetAll();
    // Every setting back to its default, in the store's order of reactions: both servers stop
    // before their ports change, and a director session keeps the reset listening mode.
    void resetAllSettings();
    static constexpr int resetMs = 200;

    // The preview hooks.
    void showPreviewOnAppear();
    void applicationStateChanged(Qt::ApplicationState state);

    // While the preview covers the sheet, the sheet and its window move below it (see
    // SheetPlacement); they go back when the sheet closes.
    void keepClearOfPreview();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Page {
        QWidget* widget = nullptr;
        std::function<void()> refresh;
    };
    enum class Wrap { scrolled, fixed };

    QWidget* buildSidebar();
    QWidget* buildFooter();
    void createPages();
    void addPage(SettingsTab tab, QWidget* page, Wrap wrap, std::function<void()> refresh);
    void keepReturnForDone();
    void settingChanged(int key);
    void keepClearOfPreviewSoon();

    NotchSettings& m_settings;
    QuilloraService& m_service;
    SettingsSources m_sources;
    std::unique_ptr<PreviewControl> m_preview;
    SettingsTab m_selectedTab = SettingsTab::appearance;
    QStackedWidget* m_stack = nullptr;
    QMap<SettingsTab, Page> m_pages;
    QMap<SettingsTab, SettingsTabButton*> m_tabButtons;
    QPushButton* m_reset = nullptr;
    QPushButton* m_done = nullptr;
    bool m_applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    std::optional<QPoint> m_windowHome;
};
