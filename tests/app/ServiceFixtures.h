#pragma once

#include "orvale/app/Prompts.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// Records the sessions the reading service starts instead of opening panels.
class RecordingOverlay : public NotchOverlayController {
public:
    using NotchOverlayController::NotchOverlayController;
    void show(const QString& text, bool hasNextPage, std::function<void()> onComplete) override
    {
        shown.append(text);
        NotchOverlayController::show(text, hasNextPage, std::move(onComplete));
    }
    QStringList shown;
};

// Scripted answers to the document questions; every prompt is recorded.
class FakePrompts : public Prompts {
public:
    struct Alert {
        AlertStyle style;
        QString message;
        QString informativeText;
    };

    void alert(QWidget*, AlertStyle style, const QString& message, const QString& informativeText) override
    {
        alerts.append({style, message, informativeText});
        asked.append(QStringLiteral("alert"));
    }
    UnsavedAnswer askUnsavedChanges(QWidget*) override
    {
        asked.append(QStringLiteral("unsaved"));
        return unsavedAnswer;
    }
    std::optional<QString> askSaveLocation(QWidget*, const QString& proposedName,
                                           const QString& folder) override
    {
        asked.append(QStringLiteral("save:") + proposedName);
        folders.append(folder);
        return saveLocation;
    }
    std::optional<QString> askOpenLocation(QWidget*, const QString& folder) override
    {
        asked.append(QStringLiteral("open"));
        folders.append(folder);
        return openLocation;
    }

    QList<Alert> alerts;
    QStringList asked;
    // The folder each panel started in.
    QStringList folders;
    UnsavedAnswer unsavedAnswer = UnsavedAnswer::cancel;
    std::optional<QString> saveLocation;
    std::optional<QString> openLocation;
};

// A reading service on a private settings file, with a recording overlay and fake prompts.
struct ServiceFixture {
    ServiceFixture()
        : settings(std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("settings.ini"))))
    {
        auto recording = std::make_unique<RecordingOverlay>(settings);
        overlay = recording.get();
        QuilloraService::Parts parts;
        parts.overlayController = std::move(recording);
        service = std::make_unique<QuilloraService>(settings, std::move(parts));
        prompts = std::make_shared<FakePrompts>();
        service->setPrompts(prompts);
    }

    QTemporaryDir dir;
    NotchSettings settings;
    RecordingOverlay* overlay = nullptr;
    std::unique_ptr<QuilloraService> service;
    std::shared_ptr<FakePrompts> prompts;
};
