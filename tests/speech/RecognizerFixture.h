#pragma once

#include "FakeSpeechEngine.h"
#include "SpeechTestSupport.h"

#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/speech/ManualScheduler.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QtTest>

// A recogniser on a fake engine, a file capture in lockstep and a hand-moved clock.
struct RecognizerFixture {
    TestSettings store;
    std::shared_ptr<FakeSpeechBackend> speech = std::make_shared<FakeSpeechBackend>();
    std::shared_ptr<WavAudio> audio;
    std::shared_ptr<FileAudioBackend> files;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::unique_ptr<SpeechRecognizer> recognizer;

    explicit RecognizerFixture(int channels = 1, float amplitude = 0.0f)
    {
        audio = std::make_shared<WavAudio>();
        audio->sampleRate = 16000;
        audio->channelCount = channels;
        audio->samples.assign(size_t(16000 * channels), amplitude);
        files = std::make_shared<FileAudioBackend>(audio, FileAudioPacing::lockstep);
        recognizer = std::make_unique<SpeechRecognizer>(store, SpeechRecognizer::Parts{speech, files, clock});
    }
    FakeSpeechEngine& engine() { return *speech->engine; }

    // Starts a page and lets the permission answers arrive.
    void startListening(const QString& text = QStringLiteral("one two three four five six seven"))
    {
        recognizer->start(text);
        QCoreApplication::sendPostedEvents();
    }
};
