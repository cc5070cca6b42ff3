#pragma once

#include "orvale/platform/audio/AudioCapture.h"

#include <functional>
#include <vector>

// Cuts interleaved float frames into tap buffers of a fixed length, carrying the remainder
// over between calls. Used on the capture thread only.
class TapChunker {
public:
    void configure(int frames, int inputChannels, bool monoOnly, double sampleRate);
    void push(const float* interleaved, qint64 frameCount, const AudioTap& tap);
    void reset();

private:
    int m_frames = 1024;
    int m_inputChannels = 1;
    int m_outputChannels = 1;
    double m_sampleRate = 0;
    int m_filled = 0;
    std::vector<std::vector<float>> m_channels;
    std::vector<const float*> m_pointers;
};
