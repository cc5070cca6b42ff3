#pragma once

// Decides when the audio that waits for the decoder is to be dropped. Audio that waited while the
// model loaded or the page's language was built, or while a busy machine kept the decoder from
// running for some seconds, is decoded: the reader's words are in it, and decoding runs many
// times faster than speech, so it catches up. Only a backlog that stays past the limit and grows
// (a decoder slower than the microphone), or one too old to follow a reader by, is dropped. One
// per task.
class DecoderBacklog {
public:
    // A decoder this far behind that still falls further behind does not catch up.
    static constexpr double limitSeconds = 10.0;
    // Audio this old no longer tells where the reader is.
    static constexpr double staleSeconds = 60.0;

    // The decoder took this much waiting audio for its next pass: true when it is to be dropped
    // instead.
    bool fellBehind(double takenSeconds);

private:
    // None before the first pass, which takes what waited for the decoder to be ready.
    double m_lastTakenSeconds = -1;
};
