#pragma once

#include "orvale/app/AppShell.h"

class DesktopInstance;

// Runs the application: the first process of the session becomes the one instance and
// shows the shell; a later one hands its arguments to it and ends. Returns the exit code.
int runApplication(const AppShell::Factories& factories);

// Hands the requests that reach the one instance over D-Bus to the shell.
void connectDesktopInstance(DesktopInstance& instance, AppShell& shell);
