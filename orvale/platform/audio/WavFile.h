#pragma once

#include <QString>

#include <optional>
#include <vector>

// Audio read whole from a RIFF/WAVE file (16-bit PCM or 32-bit float), as interleaved floats.
struct WavAudio {
    double sampleRate = 0;
    int channelCount = 0;
    std::vector<float> samples;
    qint64 frameCount() const { return channelCount ? qint64(samples.size()) / channelCount : 0; }
    double duration() const { return sampleRate > 0 ? double(frameCount()) / sampleRate : 0; }
};

std::optional<WavAudio> readWavFile(const QString& path);
// Raw 16-bit little-endian PCM at a stated rate.
std::optional<WavAudio> readRawPcm16(const QString& path, double sampleRate, int channels = 1);
bool writeWavFile(const QString& path, const WavAudio& audio);
