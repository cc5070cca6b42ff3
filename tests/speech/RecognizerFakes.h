#pragma once

#include "FakeSpeechEngine.h"

#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/speech/ManualScheduler.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QCoreApplication>

#include <memory>

// What a real recogniser listens through in tests: a fake engine the test drives, a file capture
// in lockstep (it delivers only when pumped) and a hand-moved clock. What the recogniser was told
// to do shows on them.
struct RecognizerFakes {
    std::shared_ptr<FakeSpeechBackend> speech = std::make_shared<FakeSpeechBackend>();
    std::shared_ptr<WavAudio> audio = std::make_shared<WavAudio>();
    std::shared_ptr<FileAudioBackend> files;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();

    explicit RecognizerFakes(int channels = 1, float amplitude = 0.0f)
    {
        audio->sampleRate = 16000;
        audio->channelCount = channels;
        audio->samples.assign(size_t(16000 * channels), amplitude);
        files = std::make_shared<FileAudioBackend>(audio, FileAudioPacing::lockstep);
    }
    SpeechRecognizer::Parts parts() const { return {speech, files, clock}; }
    FakeSpeechEngine& engine() const { return *speech->engine; }

    int tasksStarted() const { return int(engine().tasks.size()); }
    // The newest recognition task is still running: its request was not torn down.
    bool hasLiveTask() const
    {
        const auto task = engine().current();
        return task && !task->cancelled;
    }
    // The microphone is open.
    bool isCapturing() const
    {
        const FileAudioCapture* capture = files->current();
        return capture && capture->isRunning();
    }
};

// Starts a page and lets the permission answers arrive.
inline void startListening(SpeechRecognizer& recognizer, const QString& text)
{
    recognizer.start(text);
    QCoreApplication::sendPostedEvents();
}
