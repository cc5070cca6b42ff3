#include "orvale/speech/SpeechRecognizer.h"

#include "orvale/app/core/TextRules.h"

#include <algorithm>
#include <numeric>

SpeechRecognizer::SpeechRecognizer(QObject* parent) : QObject(parent) {}

SpeechRecognizer::~SpeechRecognizer() = default;

void SpeechRecognizer::setRecognizedCharCount(qint64 count)
{
    if (m_recognizedCharCount == count)
        return;
    m_recognizedCharCount = count;
    emit recognizedCharCountChanged();
}

void SpeechRecognizer::setIsListening(bool listening)
{
    if (m_isListening == listening)
        return;
    m_isListening = listening;
    emit isListeningChanged();
}

void SpeechRecognizer::pushAudioLevel(double level)
{
    m_audioLevels.append(level);
    while (m_audioLevels.size() > levelCount)
        m_audioLevels.removeFirst();
    emit audioLevelsChanged();
}

void SpeechRecognizer::setLastSpokenText(const QString& text)
{
    if (m_lastSpokenText == text)
        return;
    m_lastSpokenText = text;
    emit lastSpokenTextChanged();
}

void SpeechRecognizer::setShouldDismiss(bool value)
{
    if (m_shouldDismiss == value)
        return;
    m_shouldDismiss = value;
    emit shouldDismissChanged();
}

void SpeechRecognizer::setShouldAdvancePage(bool value)
{
    if (m_shouldAdvancePage == value)
        return;
    m_shouldAdvancePage = value;
    emit shouldAdvancePageChanged();
}

bool SpeechRecognizer::isSpeaking() const
{
    if (m_audioLevels.isEmpty())
        return false;
    const qsizetype n = std::min<qsizetype>(10, m_audioLevels.size());
    const double sum = std::accumulate(m_audioLevels.end() - n, m_audioLevels.end(), 0.0);
    return sum / double(n) > 0.08;
}

void SpeechRecognizer::loadText(const QString& text)
{
    m_sourceText = splitTextIntoWords(text).join(QChar(' '));
}

void SpeechRecognizer::updateText(const QString& text, qint64 preserveCount)
{
    loadText(text);
    setRecognizedCharCount(std::min(preserveCount, graphemeCount(m_sourceText)));
}

void SpeechRecognizer::jumpTo(qint64 charCount)
{
    setRecognizedCharCount(charCount);
}

void SpeechRecognizer::start(const QString& text)
{
    cleanupRecognition();
    stopAudioEngine();
    loadText(text);
    setRecognizedCharCount(0);
}

void SpeechRecognizer::stop()
{
    setIsListening(false);
    cleanupRecognition();
    stopAudioEngine();
}

void SpeechRecognizer::resume()
{
    setShouldDismiss(false);
}

void SpeechRecognizer::cleanupRecognition() {}

void SpeechRecognizer::stopAudioEngine() {}
