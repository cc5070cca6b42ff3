#pragma once

#include "orvale/core/SettingsBackend.h"
#include "orvale/core/SettingsOptions.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// X(type, property, Setter, default, read rule), in declaration order. The key of each
// setting in the store is its property name.
#define ORVALE_NOTCH_SETTINGS(X)                                                                             \
    X(double, notchWidth, setNotchWidth, 340.0, PositiveDouble)                                              \
    X(double, textAreaHeight, setTextAreaHeight, 150.0, PositiveDouble)                                      \
    X(QString, speechLocale, setSpeechLocale, NotchSettings::currentLocaleIdentifier(), String)              \
    X(FontSizePreset, fontSizePreset, setFontSizePreset, FontSizePreset::lg, Option)                         \
    X(FontFamilyPreset, fontFamilyPreset, setFontFamilyPreset, FontFamilyPreset::sans, Option)               \
    X(FontColorPreset, fontColorPreset, setFontColorPreset, FontColorPreset::white, Option)                  \
    X(FontColorPreset, cueColorPreset, setCueColorPreset, FontColorPreset::white, Option)                    \
    X(CueBrightness, cueBrightness, setCueBrightness, CueBrightness::dim, Option)                            \
    X(OverlayMode, overlayMode, setOverlayMode, OverlayMode::pinned, Option)                                 \
    X(NotchDisplayMode, notchDisplayMode, setNotchDisplayMode, NotchDisplayMode::followMouse, Option)        \
    X(quint32, pinnedScreenID, setPinnedScreenID, 0u, DisplayNumber)                                         \
    X(bool, floatingGlassEffect, setFloatingGlassEffect, false, Boolean)                                     \
    X(double, glassOpacity, setGlassOpacity, 0.15, PositiveDouble)                                           \
    X(bool, overlayTransparency, setOverlayTransparency, false, Boolean)                                     \
    X(double, overlayTransparencyOpacity, setOverlayTransparencyOpacity, 0.85, PositiveDouble)               \
    X(bool, followCursorWhenUndocked, setFollowCursorWhenUndocked, false, Boolean)                           \
    X(ExternalDisplayMode, externalDisplayMode, setExternalDisplayMode, ExternalDisplayMode::off, Option)    \
    X(quint32, externalScreenID, setExternalScreenID, 0u, DisplayNumber)                                     \
    X(MirrorAxis, mirrorAxis, setMirrorAxis, MirrorAxis::horizontal, Option)                                 \
    X(ListeningMode, listeningMode, setListeningMode, ListeningMode::wordTracking, Option)                   \
    X(double, scrollSpeed, setScrollSpeed, 3.0, PositiveDouble)                                              \
    X(bool, hideFromScreenShare, setHideFromScreenShare, true, Boolean)                                      \
    X(bool, showElapsedTime, setShowElapsedTime, true, Boolean)                                              \
    X(QString, selectedMicUID, setSelectedMicUID, QString(), StringOrEmpty)                                  \
    X(bool, autoNextPage, setAutoNextPage, false, Boolean)                                                   \
    X(qint64, autoNextPageDelay, setAutoNextPageDelay, 3, PositiveInteger)                                   \
    X(quint32, fullscreenScreenID, setFullscreenScreenID, 0u, DisplayNumber)                                 \
    X(bool, browserServerEnabled, setBrowserServerEnabled, false, Boolean)                                   \
    X(quint16, browserServerPort, setBrowserServerPort, quint16(7373), Port)                                 \
    X(bool, directorModeEnabled, setDirectorModeEnabled, false, Boolean)                                     \
    X(quint16, directorServerPort, setDirectorServerPort, quint16(7575), Port)

// The one settings object: read from the user defaults when created, written back on
// every assignment. Observers hear of a setting only when its value changes.
class NotchSettings : public QObject {
    Q_OBJECT
public:
    enum class Key {
#define ORVALE_KEY(type, name, setter, def, rule) name,
        ORVALE_NOTCH_SETTINGS(ORVALE_KEY)
#undef ORVALE_KEY
    };
    Q_ENUM(Key)
    static constexpr int keyCount = 31;

    explicit NotchSettings(std::unique_ptr<SettingsBackend> backend, QObject* parent = nullptr);
    ~NotchSettings() override;

    // Created by its first user, on the main thread, and kept for the whole run.
    static NotchSettings& shared();

    static QString keyName(Key key);
    // A setting's value in its stored form (options by case name).
    QVariant value(Key key) const;
    // Writes the setting's default from the table above through its setter, with the same
    // write-through, notification and switch reactions as any assignment.
    void writeDefault(Key key);
    // The user's locale identifier; the POSIX "C" locale reads as en_US, the one model installed.
    static QString currentLocaleIdentifier();

#define ORVALE_ACCESSORS(type, name, setter, def, rule)                                                      \
    type name() const                                                                                        \
    {                                                                                                        \
        return m_##name;                                                                                     \
    }                                                                                                        \
    void setter(type value);
    ORVALE_NOTCH_SETTINGS(ORVALE_ACCESSORS)
#undef ORVALE_ACCESSORS

    // Side effects of the two server switches, installed by the reading service. They run
    // after the write on every assignment, also of an unchanged value.
    void setBrowserServerSwitch(std::function<void()> hook)
    {
        m_browserServerSwitch = std::move(hook);
    }
    void setDirectorModeSwitch(std::function<void()> hook)
    {
        m_directorModeSwitch = std::move(hook);
    }

    // The same store for flags that are not settings, such as "orvale.hasSeenOnboarding".
    SettingsBackend& backend()
    {
        return *m_backend;
    }

signals:
    void changed(NotchSettings::Key key);

private:
    template <typename T> void assign(Key key, T& field, const T& value);

    std::unique_ptr<SettingsBackend> m_backend;
    std::function<void()> m_browserServerSwitch;
    std::function<void()> m_directorModeSwitch;

#define ORVALE_FIELD(type, name, setter, def, rule) type m_##name;
    ORVALE_NOTCH_SETTINGS(ORVALE_FIELD)
#undef ORVALE_FIELD
};

// Reads a flag that is stored as a Boolean (absent or unreadable meaning false).
bool readStoredFlag(SettingsBackend& backend, const QString& key);
