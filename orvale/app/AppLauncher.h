#pragma once

#include "orvale/app/AppShell.h"

// Runs the application: the first process of the session becomes the one instance and
// shows the shell; a later one hands its arguments to it and ends. Returns the exit code.
int runApplication(const AppShell::Factories& factories);
