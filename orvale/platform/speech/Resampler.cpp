/*
 * Converts float samples to 16-bit PCM by sliding precomputed low-pass kernels along the input.
 * reset() must come first: it builds one kernel per fractional position, or none when the rates
 * already match. process() then adds each block to a history buffer and emits the outputs whose
 * window is complete, so position and history carry over between calls.
 */
#include "orvale/platform/speech/Resampler.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int halfTaps = 16;
constexpr double pi = 3.14159265358979323846;
} // namespace

Resampler::Resampler(double noiseFloorDbfs)
    // Uniform noise of peak a has an RMS of a/sqrt(3).
    : m_noiseAmplitude(32768.0 * std::pow(10.0, noiseFloorDbfs / 20.0) * std::sqrt(3.0))
{
}

void Resampler::reset(double inputRate)
{
    m_inputRate = inputRate;
    m_input.clear();
    m_inputStart = 0;
    m_nextInput = 0;
    m_kernels.clear();
    if (inputRate <= 0 || std::abs(inputRate - outputRate) < 0.5)
        return;
    m_step = inputRate / outputRate;
    // From 48000 the step is 3, the cutoff 0.95 / 3 ≈ 0.317 of the input's band and the reach 48,
    // so 96 taps. Going up in rate, the reach stays at 16.
    const double cutoff = std::min(1.0, 1.0 / m_step) * 0.95;
    m_reach = int(std::ceil(halfTaps * std::max(1.0, m_step)));
    const int taps = 2 * m_reach;
    m_kernels.assign(size_t(phases) * size_t(taps), 0.0f);
    for (int p = 0; p < phases; ++p) {
        const double frac = double(p) / phases;
        double norm = 0;
        for (int k = 0; k < taps; ++k) {
            const double d = double(k - m_reach + 1) - frac;
            const double x = d * cutoff;
            const double sinc = std::abs(x) < 1e-9 ? 1.0 : std::sin(pi * x) / (pi * x);
            const double w = 0.5 + 0.5 * std::cos(pi * d / (m_reach + 1));
            m_kernels[size_t(p) * taps + k] = float(sinc * w);
            norm += sinc * w;
        }
        // Each kernel is scaled to sum to 1; otherwise a steady input would change level from
        // phase to phase.
        for (int k = 0; k < taps; ++k)
            m_kernels[size_t(p) * taps + k] = float(m_kernels[size_t(p) * taps + k] / norm);
    }
}

int16_t Resampler::toPcm(double v)
{
    m_noise = m_noise * 1664525u + 1013904223u;
    const double dither = (double(m_noise >> 8) / double(1u << 24) - 0.5) * 2.0 * m_noiseAmplitude;
    // Noise can push a full-scale sample past the int16_t range, so the clamp has to come before
    // the cast.
    const double s = std::clamp(v * 32767.0 + dither, -32768.0, 32767.0);
    return int16_t(std::lround(s));
}

void Resampler::process(const float* in, int count, std::vector<int16_t>& out)
{
    if (m_inputRate <= 0 || count <= 0)
        return;
    if (m_kernels.empty()) {
        for (int i = 0; i < count; ++i)
            out.push_back(toPcm(in[i]));
        return;
    }
    if (m_input.empty()) {
        // Start with silence before the first sample so the first outputs have a full window.
        m_input.assign(size_t(m_reach), 0.0f);
        m_inputStart = -m_reach;
    }
    m_input.insert(m_input.end(), in, in + count);
    const int taps = 2 * m_reach;
    const long long available = m_inputStart + (long long)m_input.size();
    // An output waits until m_reach samples beyond its centre have arrived. At 44100 the second
    // output lies at 2.75625: centre 2, phase int(0.75625 * 512) = 387.
    while ((long long)std::floor(m_nextInput) + m_reach < available) {
        const long long centre = (long long)std::floor(m_nextInput);
        const int phase = std::min(phases - 1, int((m_nextInput - double(centre)) * phases));
        const float* kernel = &m_kernels[size_t(phase) * taps];
        const float* x = &m_input[size_t(centre - m_reach + 1 - m_inputStart)];
        float acc = 0;
        for (int k = 0; k < taps; ++k)
            acc += x[k] * kernel[k];
        out.push_back(toPcm(acc));
        m_nextInput += m_step;
    }
    // Keep only what the next outputs can reach.
    const long long keepFrom = (long long)std::floor(m_nextInput) - m_reach + 1;
    // Erasing from the front moves the rest of the buffer, so it is put off until more than 4096
    // samples are stale.
    if (keepFrom > m_inputStart + 4096) {
        m_input.erase(m_input.begin(), m_input.begin() + (keepFrom - m_inputStart));
        m_inputStart = keepFrom;
    }
}
