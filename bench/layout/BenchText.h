/*
 * Makes repeatable word lists of a requested length: one draws on a small vocabulary, so its words
 * recur constantly, the other builds words that rarely recur, which separates the cost of a word
 * from the cost of a distinct word. Both pick table entries with the same 32-bit generator,
 * started from a constant inside each call, so no state passes between calls.
 */
#pragma once

#include <QStringList>

#include <cstdint>

// A script of `count` words from a fixed vocabulary, with a bracketed cue now and then; the
// same words on every run.
inline QStringList benchWords(int count)
{
    static const char* const vocabulary[] = {
        "the",        "reader",   "looks",   "up",      "and",    "speaks",   "clearly,",  "while",
        "every",      "word",     "scrolls", "gently",  "toward", "the",      "camera.",   "Good",
        "evening",    "everyone", "tonight", "we",      "talk",   "about",    "rivers,",   "bridges",
        "and",        "the",      "people",  "who",     "build",  "them;",    "thousands", "of",
        "kilometres", "later",    "—",       "nothing", "stops",  "progress", "2026",      "forward!"};
    constexpr std::uint32_t vocabularySize = sizeof(vocabulary) / sizeof(vocabulary[0]);
    QStringList words;
    words.reserve(count);
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        // Unsigned overflow wraps at 2^32, which serves as the generator's modulus. It steps for a
        // cue too, so a cue replaces one word and leaves the later ones unchanged.
        state = state * 1664525u + 1013904223u;
        // Indexes 36, 73 and so on: 100 words hold two cues.
        if (i % 37 == 36)
            words << QStringLiteral("[pause]");
        else
            words << QString::fromUtf8(vocabulary[(state >> 8) % vocabularySize]);
    }
    return words;
}

// Words that hardly repeat (made of three syllables each), so every word is measured.
inline QStringList benchDistinctWords(int count)
{
    static const char* const syllables[] = {"ka",  "lo",  "mi",  "nu",  "pe",  "ra",  "si",
                                            "to",  "ve",  "zu",  "bri", "dan", "fel", "gor",
                                            "hul", "jin", "kes", "lum", "mor", "nix"};
    constexpr std::uint32_t n = sizeof(syllables) / sizeof(syllables[0]);
    QStringList words;
    words.reserve(count);
    std::uint32_t state = 777;
    for (int i = 0; i < count; ++i) {
        QString word;
        for (int s = 0; s < 3; ++s) {
            state = state * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat in short cycles, so they are shifted out
            // before the remainder is taken. Twenty syllables in three places give at most 8000
            // different words.
            word += QString::fromLatin1(syllables[(state >> 8) % n]);
        }
        words << word;
    }
    return words;
}
