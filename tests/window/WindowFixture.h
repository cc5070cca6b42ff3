#pragma once

#include "support/TestSettings.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/window/ContentView.h"

#include <QTemporaryDir>

#include <memory>

// A main window on its own settings file and reading service. Classic listening keeps the
// microphone out of the tests.
struct WindowFixture {
    WindowFixture() : service(settings, QuilloraService::Parts{})
    {
        settings.setListeningMode(ListeningMode::classic);
        window = std::make_unique<ContentView>(service, settings);
        window->setActivateApplication([this] {
            ++activations;
            window->show();
        });
        // What the shell does with its one main window when a reading starts.
        QObject::connect(
            &service, &QuilloraService::hideMainWindowsRequested, window.get(),
            [this] {
                if (QWidget* focus = window->focusWidget())
                    focus->clearFocus();
                window->hide();
            },
            Qt::QueuedConnection);
    }

    ~WindowFixture() { window.reset(); }

    // The test's own files.
    QTemporaryDir dir;
    testsupport::TestSettings settings;
    QuilloraService service;
    std::unique_ptr<ContentView> window;
    int activations = 0;
};
