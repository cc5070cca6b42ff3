#pragma once

// Decides when the audio that waits for the decoder is to be dropped. Audio that waited while the
// model loaded or the page's language was built, or while the machine stalled the decoder for a
// moment, is decoded: the reader's words are in it, and decoding runs many times faster than
// speech, so it catches up. Only a backlog that keeps growing past the limit (a decoder slower
// than the microphone) or that is too old to follow a reader by is dropped. One per task.
class DecoderBacklog {
public:
    // A backlog up to this is always decoded.
    static constexpr double limitSeconds = 3.0;
    // Audio this old no longer tells where the reader is.
    static constexpr double staleSeconds = 60.0;

    // The decoder took this much waiting audio for its next pass: true when it is to be dropped
    // instead.
    bool fellBehind(double takenSeconds);

private:
    double m_lastTakenSeconds = -1;
    bool m_grewLastPass = false;
};
