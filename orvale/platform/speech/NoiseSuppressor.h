#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct SpeexPreprocessState_;

// Lowers steady background noise (hiss, a fan, a room's hum) in the decoder's 16 kHz input while
// the noise is loud: with its own noise removal alone the decoder hears a voice 10 dB above noise
// poorly. Suppression delays the sound by a frame and changes clean speech a little, so input
// whose noise lies far below the voice passes untouched and at once.
//
// Every input sample comes out once, in order, suppressed or not: when suppression starts, the
// output waits for the suppressed frames to catch up; when it stops, the untouched samples take
// over where the suppressed ones ended.
class NoiseSuppressor {
public:
    // 10 ms: a frame of the suppressor, and of the loudness it measures.
    static constexpr int frameSamples = 160;
    // The speech-to-noise ratio is measured over this many recent frames (20 s), once a second,
    // as the 90th against the 10th percentile of their loudness; the first time a second after
    // the input starts. Until a suppressor's first measure noise is suppressed: suppression that
    // starts in the reader's first sentence leaves the decoder lost for many seconds, while
    // suppression that stops there costs little.
    static constexpr int windowFrames = 2000;
    static constexpr int measureEveryFrames = 100;
    static constexpr int minFrames = 100;
    static constexpr double percentileLow = 0.1;
    static constexpr double percentileHigh = 0.9;
    // Suppression starts below startRatioDb and stops above stopRatioDb. A voice 10 dB above
    // pink noise measures 16 dB; 20 dB of noise below it, or a recording in a quiet room, 20-25.
    static constexpr double startRatioDb = 18.0;
    static constexpr double stopRatioDb = 20.0;

    // How far noise is lowered, in dB; 0 passes every sample through untouched.
    explicit NoiseSuppressor(int suppressionDb);
    ~NoiseSuppressor();
    NoiseSuppressor(const NoiseSuppressor&) = delete;
    NoiseSuppressor& operator=(const NoiseSuppressor&) = delete;

    // Replaces pcm with the samples that are ready.
    void process(std::vector<int16_t>& pcm);
    // The input starts again, perhaps in another room or from another microphone: samples still
    // waiting are dropped, and the room is measured again; until then suppression stays on or off.
    void restart();
    bool suppressing() const { return m_state && m_suppressing; }

private:
    struct StateDeleter {
        void operator()(SpeexPreprocessState_* state) const;
    };
    void startSuppressor();
    void takeFrame(std::vector<int16_t>& out);
    void measure(const int16_t* frame);
    // Appends those of count samples, the first of which is input index `from`, that are not out yet.
    void release(const int16_t* samples, long long count, long long from, std::vector<int16_t>& out);
    // Appends the untouched input from the first sample not out yet to input index upTo.
    void releaseInput(long long upTo, std::vector<int16_t>& out);
    void dropUsedInput();

    int m_suppressionDb = 0;
    std::unique_ptr<SpeexPreprocessState_, StateDeleter> m_state;
    // Input from index m_inputAt: what is not out yet (from m_outAt) and what is not yet framed
    // (from m_frameAt).
    std::deque<int16_t> m_input;
    long long m_inputAt = 0;
    long long m_outAt = 0;
    long long m_frameAt = 0;
    std::deque<float> m_loudness; // dBFS of recent frames
    int m_sinceMeasure = 0;
    bool m_suppressing = true;
};
