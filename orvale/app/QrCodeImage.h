#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <optional>

// The QR code of a text's UTF-8 bytes, error correction M, 10 × 10 pixels a module and a
// light quiet zone of four modules on every side; none when no code can be made.
std::optional<QImage> qrCodeImage(const QString& text);

constexpr int qrPixelsPerModule = 10;
constexpr int qrQuietZoneModules = 4;

// A QR image drawn `side` pixels square without smoothing, so that every module stays a sharp
// square, clipped to rounded corners; for a screen of the given device pixel ratio.
QPixmap qrCodePixmap(const QImage& image, int side, double cornerRadius, double devicePixelRatio);
