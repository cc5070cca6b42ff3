#pragma once

#include "orvale/core/NotchSettings.h"
#include "orvale/settings/SettingsSources.h"

#include <QWidget>

class QComboBox;
class QLabel;
class SegmentedControl;
class StepSlider;

// How the prompter advances: the listening mode, and what that mode needs (the speech
// language, the microphone, the scroll speed).
class GuidancePage : public QWidget {
    Q_OBJECT
public:
    GuidancePage(NotchSettings& settings, const SettingsSources& sources, QWidget* parent = nullptr);

    // Reads the microphones again; the sheet runs it each time the page appears.
    void refreshMicrophones();
    void refresh() { refreshMicrophones(); }

    const QVector<AudioInputDevice>& availableMics() const { return m_availableMics; }
    SegmentedControl* modeControl() const { return m_mode; }
    QLabel* modeCaption() const { return m_caption; }
    QWidget* speechLanguageSection() const { return m_languageSection; }
    QWidget* microphoneSection() const { return m_micSection; }
    QWidget* scrollSpeedSection() const { return m_speedSection; }
    QComboBox* languagePicker() const { return m_language; }
    QComboBox* microphonePicker() const { return m_mic; }
    StepSlider* speedSlider() const { return m_speed; }
    QLabel* speedText() const { return m_speedText; }

    // "3.0 words/s".
    static QString speedText(double wordsPerSecond);
    static QString modeCaption(ListeningMode mode);
    // The recogniser's locales by identifier, compared code point by code point.
    static QStringList sortedLocales(QStringList locales);
    static QString localeName(const QString& identifier);

private:
    void rebuildLanguages();
    void rebuildMicrophones();
    void sync();

    NotchSettings& m_settings;
    SettingsSources m_sources;
    QVector<AudioInputDevice> m_availableMics;
    SegmentedControl* m_mode = nullptr;
    QLabel* m_caption = nullptr;
    QWidget* m_languageSection = nullptr;
    QWidget* m_micSection = nullptr;
    QWidget* m_speedSection = nullptr;
    QList<QWidget*> m_dividers;
    QComboBox* m_language = nullptr;
    QComboBox* m_mic = nullptr;
    StepSlider* m_speed = nullptr;
    QLabel* m_speedText = nullptr;
};
