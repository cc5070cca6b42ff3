#pragma once

#include <QString>
#include <QVariantMap>

class AppShell;
class QWidget;

// What the integration tests read of the running program: the windows, the sheets, the
// prompter and the questions on the screen, as one map of named values. Built only when the
// tests ask for it, so the ordinary program walks no widgets.
class TestProbe {
public:
    // Whether the tests asked for the probe, and the bus name they run the program under.
    static bool requested();
    static QString serviceName();

    // The shell is watched from its start until the event loop ends.
    void watch(const AppShell* shell) { m_shell = shell; }

    QVariantMap state() const;

private:
    void addService(QVariantMap& state) const;
    void addWindow(QVariantMap& state) const;
    void addSheets(QVariantMap& state) const;
    void addQuestions(QVariantMap& state) const;
    void addPrompter(QVariantMap& state) const;
    QWidget* mainWindow() const;

    const AppShell* m_shell = nullptr;
};
