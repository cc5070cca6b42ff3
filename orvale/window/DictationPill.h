#pragma once

#include <QVariantAnimation>
#include <QVector>
#include <QWidget>

class AudioWaveformView;

// The recording indicator shown while dictating: the microphone's newest levels as red bars
// in a soft capsule. Fades and grows in, shrinks and fades out.
class DictationPill : public QWidget {
    Q_OBJECT
public:
    explicit DictationPill(QWidget* parent = nullptr);

    void setLevels(const QVector<double>& levels);
    const QVector<double>& levels() const;
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    AudioWaveformView* waveform() const { return m_waveform; }

    static constexpr int waveformHeight = 34;
    static constexpr int maximumWaveformWidth = 240;
    static constexpr int paddingH = 14;
    static constexpr int paddingV = 8;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double progress() const;

    AudioWaveformView* m_waveform = nullptr;
    QVariantAnimation m_appearance;
    bool m_shown = false;
};
