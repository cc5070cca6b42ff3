#pragma once

#include "RecognizerFakes.h"
#include "SpeechTestSupport.h"

#include <QTest>

// A recogniser on a fake engine, a file capture in lockstep and a hand-moved clock.
struct RecognizerFixture : RecognizerFakes {
    TestSettings store;
    std::unique_ptr<SpeechRecognizer> recognizer;

    explicit RecognizerFixture(int channels = 1, float amplitude = 0.0f)
        : RecognizerFakes(channels, amplitude)
    {
        recognizer = std::make_unique<SpeechRecognizer>(store, parts());
    }

    // Starts a page and lets the permission answers arrive.
    void startListening(const QString& text = QStringLiteral("one two three four five six seven"))
    {
        ::startListening(*recognizer, text);
    }
};
