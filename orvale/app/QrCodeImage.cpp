/*
 * Makes a QR code with libqrencode and paints it as a greyscale image at a fixed module size, then
 * scales such an image for the screen. The first step works in plain image pixels; the second
 * brings in the device pixel ratio and the rounded corners.
 */
#include "orvale/app/QrCodeImage.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>

std::optional<QImage> qrCodeImage(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Eight-bit data mode, so any UTF-8 passes unchanged.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    // The encoder returns null on failure, for instance for empty input or more bytes than the
    // largest symbol holds.
    if (!code || code->width <= 0)
        return std::nullopt;
    const int modules = code->width;
    // The smallest symbol has 21 modules, which gives (21 + 2 * 4) * 10 = 290 pixels.
    const int side = (modules + 2 * qrQuietZoneModules) * qrPixelsPerModule;
    QImage image(side, side, QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    image.fill(255);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Only the lowest bit says whether a module is dark; the higher bits describe its role
            // in the symbol.
            if (!(code->data[y * modules + x] & 1))
                continue;
            const int left = (x + qrQuietZoneModules) * qrPixelsPerModule;
            const int top = (y + qrQuietZoneModules) * qrPixelsPerModule;
            for (int row = top; row < top + qrPixelsPerModule; ++row)
                std::fill_n(image.scanLine(row) + left, qrPixelsPerModule, uchar(0));
        }
    }
    image.setDevicePixelRatio(1);
    return image;
}

QPixmap qrCodePixmap(const QImage& image, int side, double cornerRadius, double devicePixelRatio)
{
    // Device pixels, rounded down: side 100 at ratio 1.5 gives 150.
    const int pixels = int(side * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, pixels, pixels), cornerRadius * devicePixelRatio,
                        cornerRadius * devicePixelRatio);
    painter.setClipPath(clip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, pixels, pixels), image);
    painter.end();
    // Set after painting, so that the coordinates above count device pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
