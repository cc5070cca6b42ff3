/*
 * Passes 16 kHz samples through speex's noise suppressor or leaves them untouched, depending on
 * how far the voice stands above the noise. process() queues the input, cuts it into whole frames,
 * measures each and runs it through the suppressor, then hands out either the suppressor's samples
 * or the queued ones. Three input indexes hold this together: where the queue begins, what has
 * been framed and what is already out. Both paths move the same output index, so a switch between
 * them neither repeats nor loses a sample.
 */
#include "orvale/platform/speech/NoiseSuppressor.h"

#include "orvale/platform/speech/Resampler.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>

void NoiseSuppressor::StateDeleter::operator()(SpeexPreprocessState_* state) const
{
    speex_preprocess_state_destroy(state);
}

NoiseSuppressor::NoiseSuppressor(int suppressionDb) : m_suppressionDb(suppressionDb)
{
    startSuppressor();
}

void NoiseSuppressor::startSuppressor()
{
    // Stays null for a setting of 0 or when speex gives no state; process() then leaves pcm as it
    // is.
    m_state.reset();
    if (m_suppressionDb <= 0)
        return;
    m_state.reset(speex_preprocess_state_init(frameSamples, int(Resampler::outputRate)));
    if (!m_state)
        return;
    int on = 1;
    int off = 0;
    // Speex takes the greatest attenuation as negative decibels: 15 becomes -15.
    int level = -m_suppressionDb;
    speex_preprocess_ctl(m_state.get(), SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(m_state.get(), SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &level);
    // Only the noise: the decoder normalises loudness itself and finds speech itself (its voice
    // detection is off from the start, and asking again prints a warning).
    speex_preprocess_ctl(m_state.get(), SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(m_state.get(), SPEEX_PREPROCESS_SET_DEREVERB, &off);
}

NoiseSuppressor::~NoiseSuppressor() = default;

void NoiseSuppressor::process(std::vector<int16_t>& pcm)
{
    if (!m_state)
        return;
    m_input.insert(m_input.end(), pcm.begin(), pcm.end());
    const long long end = m_inputAt + (long long)m_input.size();
    std::vector<int16_t> out;
    out.reserve(pcm.size() + frameSamples);
    while (m_frameAt + frameSamples <= end)
        takeFrame(out);
    // Untouched input need not fill a frame, so the partial one at the end goes out too; its
    // samples stay queued for framing.
    if (!m_suppressing)
        releaseInput(end, out);
    dropUsedInput();
    pcm = std::move(out);
}

void NoiseSuppressor::takeFrame(std::vector<int16_t>& out)
{
    const auto begin = m_input.begin() + std::ptrdiff_t(m_frameAt - m_inputAt);
    int16_t frame[frameSamples];
    std::copy(begin, begin + frameSamples, frame);
    measure(frame);
    // Run even while untouched input goes out, so that the noise estimate is current when
    // suppression starts.
    speex_preprocess_run(m_state.get(), frame);
    m_frameAt += frameSamples;
    // What comes out of the suppressor is the frame before the one that went in.
    if (m_suppressing)
        release(frame, frameSamples, m_frameAt - 2 * frameSamples, out);
    else
        releaseInput(m_frameAt, out);
}

void NoiseSuppressor::releaseInput(long long upTo, std::vector<int16_t>& out)
{
    if (upTo <= m_outAt)
        return;
    out.insert(out.end(), m_input.begin() + std::ptrdiff_t(m_outAt - m_inputAt),
               m_input.begin() + std::ptrdiff_t(upTo - m_inputAt));
    m_outAt = upTo;
}

void NoiseSuppressor::release(const int16_t* samples, long long count, long long from,
                              std::vector<int16_t>& out)
{
    // The first frame has from = -160, so all 160 samples are skipped; after untouched output up
    // to 400, a frame from 320 skips 80.
    const long long skip = std::clamp<long long>(m_outAt - from, 0, count);
    out.insert(out.end(), samples + skip, samples + count);
    m_outAt = std::max(m_outAt, from + count);
}

void NoiseSuppressor::dropUsedInput()
{
    // Either index may lag: the output while suppressing, the framing while a partial frame has
    // already gone out untouched.
    const long long used = std::min(m_outAt, m_frameAt) - m_inputAt;
    if (used <= 0)
        return;
    m_input.erase(m_input.begin(), m_input.begin() + std::ptrdiff_t(used));
    m_inputAt += used;
}

void NoiseSuppressor::measure(const int16_t* frame)
{
    double energy = 0;
    for (int i = 0; i < frameSamples; ++i)
        energy += double(frame[i]) * double(frame[i]);
    const double meanSquare = energy / frameSamples / (32768.0 * 32768.0);
    // The added 1e-12 keeps digital silence at -120 dB instead of minus infinity.
    m_loudness.push_back(float(10.0 * std::log10(meanSquare + 1e-12)));
    if (m_loudness.size() > size_t(windowFrames))
        m_loudness.pop_front();
    if (m_loudness.size() < size_t(minFrames))
        return;
    if (m_loudness.size() > size_t(minFrames) && ++m_sinceMeasure < measureEveryFrames)
        return;
    m_sinceMeasure = 0;
    std::vector<float> sorted(m_loudness.begin(), m_loudness.end());
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double share) { return sorted[size_t(share * double(sorted.size() - 1))]; };
    // With 100 frames these are the sorted entries 89 and 9. A ratio between the two thresholds
    // changes nothing, which keeps suppression from flickering.
    const double ratio = at(percentileHigh) - at(percentileLow);
    if (ratio < startRatioDb)
        m_suppressing = true;
    else if (ratio > stopRatioDb)
        m_suppressing = false;
}

void NoiseSuppressor::restart()
{
    m_input.clear();
    m_inputAt = 0;
    m_outAt = 0;
    m_frameAt = 0;
    m_loudness.clear();
    m_sinceMeasure = 0;
    // Noise it has learnt as loud it forgets quickly in a quieter room; noise learnt as faint it
    // takes many seconds to learn as loud, so that is learnt again from nothing.
    if (!m_suppressing)
        startSuppressor();
}
