/*
 * Stands in for speech recognition so that a test decides when a result or an error arrives. The
 * backend hands out one shared engine, the engine keeps a Record for each task started, and say or
 * fail calls the handler kept in such a Record.
 */
#pragma once

#include "orvale/platform/speech/SpeechEngine.h"

#include <QCoreApplication>
#include <QVector>

// A recogniser whose tasks the test drives by hand: it records every request and task, and
// reports what the test tells it to.
class FakeSpeechEngine : public SpeechEngine {
public:
    struct Record {
        std::shared_ptr<RecognitionRequest> request;
        RecognitionHandler handler;
        bool cancelled = false;
    };

    bool available = true;
    QVector<std::shared_ptr<Record>> tasks;

    bool isAvailable() const override { return available; }
    std::unique_ptr<RecognitionTask> startTask(std::shared_ptr<RecognitionRequest> request,
                                               RecognitionHandler handler) override
    {
        // The list and the returned Task share the Record, so a test can still look at it, or
        // report through it, after the recogniser has dropped the task.
        auto record = std::make_shared<Record>();
        record->request = std::move(request);
        record->handler = std::move(handler);
        tasks.append(record);
        return std::make_unique<Task>(record);
    }

    std::shared_ptr<Record> current() const { return tasks.isEmpty() ? nullptr : tasks.last(); }

    // Reports as the engine's thread would; the hand-off to the main thread is then run.
    static void say(const std::shared_ptr<Record>& task, const QString& text)
    {
        // Nothing here looks at cancelled, so a test can also send a late report from a cancelled
        // task.
        task->handler(text, std::nullopt);
        QCoreApplication::sendPostedEvents();
    }
    static void fail(const std::shared_ptr<Record>& task, RecognitionErrorCode code)
    {
        task->handler(std::nullopt, RecognitionError{code});
        QCoreApplication::sendPostedEvents();
    }

private:
    struct Task : RecognitionTask {
        explicit Task(std::shared_ptr<Record> r) : record(std::move(r)) {}
        // Only an explicit cancel sets the mark; destroying the Task leaves it false.
        void cancel() override { record->cancelled = true; }
        std::shared_ptr<Record> record;
    };
};

class FakeSpeechBackend : public SpeechBackend {
public:
    std::shared_ptr<FakeSpeechEngine> engine = std::make_shared<FakeSpeechEngine>();
    bool hasModel = true;
    QStringList localesAsked;

    std::shared_ptr<SpeechEngine> create(const QString& localeId) override
    {
        localesAsked.append(localeId);
        return hasModel ? engine : nullptr;
    }
    QStringList supportedLocales() const override { return {QStringLiteral("en-US")}; }
    bool servesLocale(const QString&) const override { return hasModel; }
};
