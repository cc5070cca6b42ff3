#pragma once

#include <QString>

#include <optional>

class QMimeData;

// Replaces the clipboard's contents with the one plain-text string.
void copyToPasteboard(const QString& text);

// The plain text a clipboard holds, or none. Addresses alone (a file manager's Copy) are no
// text, though QMimeData::hasText answers for them too.
std::optional<QString> pasteboardText(const QMimeData* data);
