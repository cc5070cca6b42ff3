#pragma once

#include <QString>

// Replaces the clipboard's contents with the one plain-text string.
void copyToPasteboard(const QString& text);
