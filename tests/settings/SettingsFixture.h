/*
 * Gives settings tests a sheet built on a temporary INI file, with screens, microphones, dialogs
 * and preview replaced by objects the test sets and inspects. Fixture first wires settings and
 * service together; sheet() then builds a view whose sources read the fixture's fields through
 * captured pointers. A test changes those fields, drives the view, and checks the recorded keys,
 * calls and counters. Because the view refers back to the fixture, it must be destroyed before the
 * fixture is.
 */
#pragma once

#include "support/FreePorts.h"
#include "support/RecordingSurface.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/platform/panels/ScreenSource.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/settings/PreviewControl.h"
#include "orvale/settings/SettingsSources.h"
#include "orvale/settings/SettingsView.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace settingstest {

// Counts the writes that reach the store, on an INI file of its own.
class CountingBackend : public SettingsBackend {
public:
    explicit CountingBackend(const QString& path) : m_inner(path) {}
    std::optional<QVariant> read(const QString& key) const override { return m_inner.read(key); }
    void write(const QString& key, const QVariant& value) override
    {
        // The key is logged before forwarding and without comparing values, so writing the same
        // value twice gives two entries.
        writes.append(key);
        m_inner.write(key, value);
    }
    void beginBatch() override { m_inner.beginBatch(); }
    void endBatch() override { m_inner.endBatch(); }
    void setNoticeHandler(std::function<void(const Notice&)> handler) override
    {
        m_inner.setNoticeHandler(std::move(handler));
    }
    QStringList writes;

private:
    QSettingsBackend m_inner;
};

// A screen list, main screen and pointer set by the test.
class FakeScreens : public ScreenSource {
public:
    QList<ScreenInfo> screens() const override
    {
        // The counter is mutable because this override is const; it lets a test tell a fresh query
        // from a reused list.
        ++reads;
        return list;
    }
    std::optional<int> mainScreenIndex() const override { return main; }
    QPointF pointerPosition() const override { return pointer; }

    // The top bar is cut from the upper edge only: a 982 high frame with topBar 37 has an
    // available area starting at y 37 and 945 high.
    static ScreenInfo screen(quint32 id, const QRectF& frame, const QString& name, double topBar = 0)
    {
        return ScreenInfo{
            .id = id, .frame = frame, .available = frame.adjusted(0, topBar, 0, 0), .name = name};
    }

    QList<ScreenInfo> list;
    // An index into list, not a screen id; nullopt stands for having no main screen.
    std::optional<int> main = 0;
    QPointF pointer;
    mutable int reads = 0;
};

// Records what the sheet asks of its preview.
class FakePreview : public PreviewControl {
public:
    void show(NotchSettings&) override { calls.append(QStringLiteral("show")); }
    void dismiss() override
    {
        calls.append(QStringLiteral("dismiss"));
        following = false;
    }
    // Unlike dismiss(), this leaves the following flag as it was.
    void orderOut() override { calls.append(QStringLiteral("orderOut")); }
    void startFollowingCursor(NotchSettings&) override
    {
        calls.append(QStringLiteral("startFollowing"));
        following = true;
    }
    void stopFollowingCursor() override
    {
        calls.append(QStringLiteral("stopFollowing"));
        following = false;
    }
    bool isFollowing() const override { return following; }
    std::optional<QRect> drawnArea(const NotchSettings&) const override { return area; }
    void setAreaChangedHandler(std::function<void()> handler) override { areaChanged = std::move(handler); }

    QStringList calls;
    bool following = false;
    std::optional<QRect> area;
    // Empty until a handler is set. A test changes area first and then calls this, since assigning
    // area notifies nobody.
    std::function<void()> areaChanged;
};

using testsupport::freePortPair;

// A sheet over its own settings file, reading service (with recording stand-ins for the overlay
// and the external display), screens, microphones and preview.
struct Fixture {
    QTemporaryDir dir;
    // The raw pointer stays for inspecting writes, while settings below takes ownership. Members
    // initialize in declaration order, so dir must come before backend, and backend before
    // settings; in reverse, the folder outlives the store writing into it.
    CountingBackend* backend = new CountingBackend(dir.filePath(QStringLiteral("settings.ini")));
    NotchSettings settings{std::unique_ptr<SettingsBackend>(backend)};
    testsupport::RecordingOverlay* overlay = new testsupport::RecordingOverlay;
    std::unique_ptr<QuilloraService> service;
    FakeScreens screens;
    QVector<AudioInputDevice> mics;
    int micReads = 0;
    FakePreview* preview = nullptr;
    bool answerReset = true;
    int resetQuestions = 0;

    Fixture()
    {
        QuilloraService::Parts parts;
        // Ownership moves into parts and on to the service, so the fixture's overlay pointer is
        // only for looking and must not be deleted.
        parts.overlay.reset(overlay);
        parts.externalDisplay = std::make_unique<testsupport::RecordingSurface>(QStringLiteral("external"));
        service = std::make_unique<QuilloraService>(settings, std::move(parts));
        // The second screen starts at x 1512, exactly where the first ends, so the two touch
        // without overlapping.
        screens.list = {FakeScreens::screen(11, QRectF(0, 0, 1512, 982), QStringLiteral("Built-in"), 37),
                        FakeScreens::screen(22, QRectF(1512, 0, 1920, 1080), QStringLiteral("Studio"))};
    }

    SettingsSources sources()
    {
        SettingsSources s;
        s.screens = &screens;
        s.microphones = [this] {
            ++micReads;
            return mics;
        };
        s.speechLocales = [] { return QStringList{QStringLiteral("en-US")}; };
        s.localIPAddress = [] { return std::optional<QString>(QStringLiteral("192.168.1.20")); };
        s.confirmReset = [this](QWidget*) {
            ++resetQuestions;
            return answerReset;
        };
        s.makePreview = [this]() -> std::unique_ptr<PreviewControl> {
            auto made = std::make_unique<FakePreview>();
            // Keeps a plain pointer to the newest preview before ownership goes to the caller. It
            // is null until a preview is first requested, and dangles once the owner destroys that
            // preview.
            preview = made.get();
            return made;
        };
        return s;
    }

    std::unique_ptr<SettingsView> sheet()
    {
        auto view = std::make_unique<SettingsView>(settings, *service, sources());
        return view;
    }
};

} // namespace settingstest
