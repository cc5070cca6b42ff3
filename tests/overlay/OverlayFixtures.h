#pragma once

#include "support/TestSettings.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/platform/panels/ScreenSource.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Settings on a private INI file.
struct SettingsFixture {
    testsupport::TestSettings settings;
};

// The store of a fake that reads none, made before the recogniser it is handed to.
struct OwnSettings {
    SettingsFixture store;
};

// A recogniser that only records the operations called on it; tests drive its state
// through the setters.
class FakeRecognizer : private OwnSettings, public SpeechRecognizer {
public:
    FakeRecognizer() : SpeechRecognizer(store.settings) {}
    void start(const QString& text) override
    {
        calls.append(QStringLiteral("start"));
        startedWith.append(text);
        loadText(text);
        setIsListening(true);
    }
    void stop() override
    {
        calls.append(QStringLiteral("stop"));
        setIsListening(false);
    }
    void resume() override
    {
        calls.append(QStringLiteral("resume"));
        setIsListening(true);
    }
    void jumpTo(qint64 charCount) override
    {
        calls.append(QStringLiteral("jumpTo:%1").arg(charCount));
        setRecognizedCharCount(charCount);
    }
    void cleanupRecognition() override { calls.append(QStringLiteral("cleanupRecognition")); }
    void stopAudioEngine() override { calls.append(QStringLiteral("stopAudioEngine")); }

    int count(const QString& call) const { return int(calls.count(call)); }

    QStringList calls;
    QStringList startedWith;
};

// A screen list, main screen and pointer set by the test.
class FakeScreens : public ScreenSource {
public:
    QList<ScreenInfo> screens() const override { return list; }
    std::optional<int> mainScreenIndex() const override { return main; }
    QPointF pointerPosition() const override { return pointer; }

    static ScreenInfo screen(quint32 id, const QRectF& frame, double topBar = 0)
    {
        return ScreenInfo{id, frame, frame.adjusted(0, topBar, 0, 0), QString()};
    }

    QList<ScreenInfo> list;
    std::optional<int> main = 0;
    QPointF pointer;
};
