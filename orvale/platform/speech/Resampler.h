#pragma once

#include <cstdint>
#include <vector>

// Streams float audio at any rate into 16 kHz 16-bit samples for the decoder, with a windowed-sinc
// low-pass when it has to go down in rate. Adds a faint noise floor: digital silence and very
// quiet input derail the decoder.
class Resampler {
public:
    static constexpr double outputRate = 16000.0;
    // Below about -65 dBFS the decoder loses its way in pauses.
    static constexpr double defaultNoiseFloorDbfs = -60.0;

    explicit Resampler(double noiseFloorDbfs = defaultNoiseFloorDbfs);

    void reset(double inputRate);
    double inputRate() const { return m_inputRate; }
    void process(const float* in, int count, std::vector<int16_t>& out);

private:
    int16_t toPcm(double v);

    static constexpr int phases = 512;
    double m_inputRate = 0;
    double m_step = 1;
    int m_reach = 0;
    // Kernel per fractional phase: taps for input offsets -reach+1 .. reach.
    std::vector<float> m_kernels;
    std::vector<float> m_input;
    long long m_inputStart = 0; // absolute index of m_input[0]
    double m_nextInput = 0;
    uint32_t m_noise = 0x1234567u;
    double m_noiseAmplitude = 0; // peak of the uniform noise, in PCM steps
};
