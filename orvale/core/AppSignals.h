#pragma once

#include <QObject>

// Application-wide requests from the menu commands to the main window.
class AppSignals : public QObject {
    Q_OBJECT
public:
    static AppSignals& instance();

signals:
    void openAboutRequested();
    void openSettingsRequested();
};
