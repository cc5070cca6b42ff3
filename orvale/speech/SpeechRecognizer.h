#pragma once

#include <QObject>
#include <QString>
#include <QVector>

// Follows the reader's voice through one page. The state below is what every prompter
// surface and both servers read; the prompter views also raise the two request flags.
class SpeechRecognizer : public QObject {
    Q_OBJECT
public:
    explicit SpeechRecognizer(QObject* parent = nullptr);
    ~SpeechRecognizer() override;

    static constexpr int levelCount = 30;

    qint64 recognizedCharCount() const { return m_recognizedCharCount; }
    void setRecognizedCharCount(qint64 count);
    bool isListening() const { return m_isListening; }
    void setIsListening(bool listening);
    const QVector<double>& audioLevels() const { return m_audioLevels; }
    // Appends the newest level and drops the oldest.
    void pushAudioLevel(double level);
    QString lastSpokenText() const { return m_lastSpokenText; }
    void setLastSpokenText(const QString& text);
    bool shouldDismiss() const { return m_shouldDismiss; }
    void setShouldDismiss(bool value);
    bool shouldAdvancePage() const { return m_shouldAdvancePage; }
    void setShouldAdvancePage(bool value);

    // The mean of the newest ten levels is above 0.08.
    bool isSpeaking() const;

    QString sourceText() const { return m_sourceText; }

    virtual void updateText(const QString& text, qint64 preserveCount);
    virtual void jumpTo(qint64 charCount);
    virtual void start(const QString& text);
    virtual void stop();
    virtual void resume();
    virtual void cleanupRecognition();
    virtual void stopAudioEngine();

signals:
    void recognizedCharCountChanged();
    void isListeningChanged();
    void audioLevelsChanged();
    void lastSpokenTextChanged();
    void shouldDismissChanged();
    void shouldAdvancePageChanged();

protected:
    void loadText(const QString& text);

    qint64 m_recognizedCharCount = 0;
    bool m_isListening = false;
    QVector<double> m_audioLevels = QVector<double>(levelCount, 0.0);
    QString m_lastSpokenText;
    bool m_shouldDismiss = false;
    bool m_shouldAdvancePage = false;
    QString m_sourceText;
};
