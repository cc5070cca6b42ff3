#pragma once

#include <QString>

// The sizes and rules of the level and time views, free of any toolkit.
namespace LevelMetrics {

inline constexpr double barWidth = 3.0;
inline constexpr double barSpacing = 2.0;
inline constexpr double barCornerRadius = 1.5;
inline constexpr int barAnimationMs = 80;

// "%02d:%02d" of whole minutes (not wrapped at 60) and seconds.
QString formatElapsed(qint64 seconds);
// Bar heights of the plain waveform and of the progress waveform for a level from 0 to 1.
double waveformBarHeight(double level);
double progressBarHeight(double level);
// Opacity of a plain waveform bar.
double waveformBarOpacity(double level);
// Whether bar `index` of `count` is lit at a progress from 0 to 1.
bool isBarLit(qsizetype index, qsizetype count, double progress);
// Width of a row of `count` bars.
double rowWidth(qsizetype count);
// Levels outside 0 … 1 (or not numbers) are brought into range.
double clampLevel(double level);

} // namespace LevelMetrics
