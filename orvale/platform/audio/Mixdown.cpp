/*
 * Splits interleaved frames into per-channel buffers of a fixed size and calls the tap whenever
 * one fills. A partial buffer is kept between pushes: with a size of 4, two pushes of 3 frames
 * give one call and leave 2 frames waiting.
 */
#include "orvale/platform/audio/Mixdown.h"

void TapChunker::configure(int frames, int inputChannels, bool monoOnly, double sampleRate)
{
    m_frames = std::max(1, frames);
    m_inputChannels = std::max(1, inputChannels);
    m_outputChannels = monoOnly ? 1 : m_inputChannels;
    m_sampleRate = sampleRate;
    m_channels.assign(m_outputChannels, std::vector<float>(m_frames, 0.0f));
    m_pointers.resize(m_outputChannels);
    for (int c = 0; c < m_outputChannels; ++c)
        m_pointers[c] = m_channels[c].data();
    m_filled = 0;
}

void TapChunker::reset()
{
    m_filled = 0;
}

void TapChunker::push(const float* interleaved, qint64 frameCount, const AudioTap& tap)
{
    for (qint64 f = 0; f < frameCount; ++f) {
        const float* frame = interleaved + f * m_inputChannels;
        // Mono output takes channel 0 alone, without averaging.
        for (int c = 0; c < m_outputChannels; ++c)
            m_channels[c][m_filled] = frame[c];
        if (++m_filled == m_frames) {
            m_filled = 0;
            if (tap) {
                // The tap sees the chunker's own storage, which later frames overwrite, so it must
                // copy what it keeps.
                AudioBuffer buffer{m_pointers.data(), m_outputChannels, m_frames, m_sampleRate};
                tap(buffer);
            }
        }
    }
}
