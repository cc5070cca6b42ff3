#include "orvale/platform/speech/Resampler.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int halfTaps = 16;
constexpr double pi = 3.14159265358979323846;
// About -60 dBFS.
constexpr double noiseFloor = 33.0;
} // namespace

void Resampler::reset(double inputRate)
{
    m_inputRate = inputRate;
    m_step = inputRate / outputRate;
    m_cutoff = std::min(1.0, 1.0 / m_step) * 0.95;
    m_nextInput = 0;
    m_consumed = 0;
    m_history.assign(size_t(2 * halfTaps * std::max(1.0, m_step) + 4), 0.0f);
}

int16_t Resampler::toPcm(double v)
{
    m_noise = m_noise * 1664525u + 1013904223u;
    const double dither = (double(m_noise >> 8) / double(1u << 24) - 0.5) * 2.0 * noiseFloor * 1.7;
    const double s = std::clamp(v * 32767.0 + dither, -32768.0, 32767.0);
    return int16_t(std::lround(s));
}

void Resampler::process(const float* in, int count, std::vector<int16_t>& out)
{
    if (m_inputRate <= 0 || count <= 0)
        return;
    if (std::abs(m_inputRate - outputRate) < 0.5) {
        for (int i = 0; i < count; ++i)
            out.push_back(toPcm(in[i]));
        return;
    }
    // m_history holds the newest input samples; index h corresponds to absolute sample
    // m_consumed - size + h.
    const int reach = int(std::ceil(halfTaps * std::max(1.0, m_step)));
    for (int i = 0; i < count; ++i) {
        std::rotate(m_history.begin(), m_history.begin() + 1, m_history.end());
        m_history.back() = in[i];
        ++m_consumed;
        // An output at input position t needs input up to t + reach.
        while (m_nextInput + reach <= double(m_consumed - 1)) {
            const double t = m_nextInput;
            const long long centre = (long long)std::floor(t);
            double acc = 0, norm = 0;
            for (long long k = centre - reach + 1; k <= centre + reach; ++k) {
                const long long h = k - (m_consumed - (long long)m_history.size());
                if (h < 0 || h >= (long long)m_history.size())
                    continue;
                const double x = (double(k) - t) * m_cutoff;
                const double sinc = std::abs(x) < 1e-9 ? 1.0 : std::sin(pi * x) / (pi * x);
                const double w = 0.5 + 0.5 * std::cos(pi * (double(k) - t) / (reach + 1));
                const double c = sinc * w;
                acc += m_history[size_t(h)] * c;
                norm += c;
            }
            out.push_back(toPcm(norm != 0 ? acc / norm : 0));
            m_nextInput += m_step;
        }
    }
}
