/*
 * Sets up a complete service for a test without a person or a screen overlay. Questions go to
 * FakePrompts, which answers at once from values the test set beforehand and logs what was asked;
 * texts to be shown go to the recording overlay.
 */
#pragma once

#include "support/RecordingSurface.h"
#include "support/TestSettings.h"

#include "orvale/app/Prompts.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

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
        // The proposed name is part of the record, as in "save:Untitled.orvale", so a test can
        // check it together with the order of the questions.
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
    // Unless a test says otherwise, a question is cancelled and, with the two empty locations
    // below, a file panel is dismissed.
    UnsavedAnswer unsavedAnswer = UnsavedAnswer::cancel;
    std::optional<QString> saveLocation;
    std::optional<QString> openLocation;
};

// A reading service on a private settings file, with a recording overlay and fake prompts.
struct ServiceFixture {
    ServiceFixture()
    {
        QuilloraService::Parts parts;
        // The parts take ownership and move into the service. The raw pointer is kept for looking
        // at the records and is valid as long as the service holds the overlay.
        parts.overlay.reset(overlay);
        service = std::make_unique<QuilloraService>(settings, std::move(parts));
        prompts = std::make_shared<FakePrompts>();
        service->documents().setPrompts(prompts);
    }

    // The test's own files.
    QTemporaryDir dir;
    // Declared before the service, which refers to it, and so destroyed after it.
    testsupport::TestSettings settings;
    testsupport::RecordingOverlay* overlay = new testsupport::RecordingOverlay;
    std::unique_ptr<QuilloraService> service;
    std::shared_ptr<FakePrompts> prompts;
};
