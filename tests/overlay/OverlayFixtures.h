#pragma once

#include "speech/RecognizerFakes.h"
#include "support/TestSettings.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/platform/panels/ScreenSource.h"

#include <QTemporaryDir>

#include <memory>

// Settings on a private INI file.
struct SettingsFixture {
    testsupport::TestSettings settings;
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
