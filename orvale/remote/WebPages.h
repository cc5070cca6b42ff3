#pragma once

#include <QByteArray>

// The two pages the servers hand out, built into the binary. The server inserts only the
// WebSocket port; the page takes its host from its own address.
namespace WebPages {
QByteArray viewerPage(int webSocketPort);
QByteArray directorPage(int webSocketPort);
} // namespace WebPages
