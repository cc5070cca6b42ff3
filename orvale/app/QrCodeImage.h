#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The QR code of a text's UTF-8 bytes, error correction M, 10 × 10 pixels a module and a
// light quiet zone of four modules on every side; none when no code can be made.
std::optional<QImage> qrCodeImage(const QString& text);

constexpr int qrPixelsPerModule = 10;
constexpr int qrQuietZoneModules = 4;
