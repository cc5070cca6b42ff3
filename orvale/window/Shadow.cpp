/*
 * Makes a soft shadow from the outline of another image. of() puts the source on a larger
 * transparent canvas, reads its alpha as floats, runs boxBlur() over them and fills the result
 * with the wanted colour. The work is done in device pixels, and the source's pixel ratio is set
 * on the result at the end.
 */
#include "orvale/window/Shadow.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace {

// One horizontal and one vertical running-sum pass over the alpha channel.
void boxBlur(std::vector<float>& alpha, int w, int h, int r)
{
    if (r <= 0)
        return;
    std::vector<float> tmp(alpha.size());
    const float norm = 1.0f / float(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        // The window holds 2r + 1 samples; places beyond the edge repeat the border sample, so the
        // sum still divides by the full count.
        float sum = 0;
        for (int x = -r; x <= r; ++x)
            sum += alpha[size_t(y * w + std::clamp(x, 0, w - 1))];
        for (int x = 0; x < w; ++x) {
            tmp[size_t(y * w + x)] = sum * norm;
            // Moving on adds the sample that enters and drops the one that leaves: with r = 2,
            // going from x = 5 to 6 adds sample 8 and drops sample 3.
            sum +=
                alpha[size_t(y * w + std::min(x + r + 1, w - 1))] - alpha[size_t(y * w + std::max(x - r, 0))];
        }
    }
    for (int x = 0; x < w; ++x) {
        float sum = 0;
        for (int y = -r; y <= r; ++y)
            sum += tmp[size_t(std::clamp(y, 0, h - 1) * w + x)];
        for (int y = 0; y < h; ++y) {
            alpha[size_t(y * w + x)] = sum * norm;
            sum += tmp[size_t(std::min(y + r + 1, h - 1) * w + x)] - tmp[size_t(std::max(y - r, 0) * w + x)];
        }
    }
}

} // namespace

namespace Shadow {

QImage of(const QImage& source, double radius, const QColor& color)
{
    const double dpr = source.devicePixelRatio();
    // A radius of 8 at a pixel ratio of 1.5 adds 12 pixels on each side.
    const int margin = int(std::ceil(radius * dpr));
    const int w = source.width() + 2 * margin;
    const int h = source.height() + 2 * margin;
    QImage padded(w, h, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        // Pixel for pixel: the source's device pixel ratio would scale it down.
        QImage pixels = source;
        pixels.setDevicePixelRatio(1.0);
        QPainter p(&padded);
        p.drawImage(margin, margin, pixels);
    }
    std::vector<float> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(padded.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y * w + x)] = float(qAlpha(line[x])) / 255.0f;
    }
    // Three box passes approximate a Gaussian of the given radius.
    const int box = std::max(1, int(std::round(radius * dpr / 3.0)));
    // In that case the box is 4, and three passes spread the alpha by 12 pixels, just the margin.
    for (int pass = 0; pass < 3; ++pass)
        boxBlur(alpha, w, h, box);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const float a0 = color.alphaF();
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = std::clamp(alpha[size_t(y * w + x)] * a0, 0.0f, 1.0f);
            // The format stores colours multiplied by their alpha. Adding 0.5 rounds to the
            // nearest step.
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(a * 255.0f + 0.5f)));
        }
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

} // namespace Shadow
