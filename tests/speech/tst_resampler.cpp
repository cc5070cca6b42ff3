/*
 * Feeds one second of samples at a time through the resampler and measures the length and loudness
 * of the 16-bit output. Silence must come out at the noise floor the resampler was built with, and
 * a tone must keep its loudness.
 */
#include "orvale/platform/speech/PocketSphinxEngine.h"
#include "orvale/platform/speech/Resampler.h"

#include <QTest>

#include <cmath>

// What the decoder is fed: 16 kHz whatever the microphone's rate, and never digital silence.
class ResamplerTest : public QObject {
    Q_OBJECT
private slots:
    void silenceGetsTheNoiseFloor_data();
    void silenceGetsTheNoiseFloor();
    void toneKeepsItsLevel();
};

namespace {

// Root mean square level relative to full scale: samples all at 16384 are half of 32768 and give
// about -6 dB. The size is raised to at least 1 so that empty output does not divide zero by zero.
double dbfs(const std::vector<int16_t>& pcm)
{
    double sum = 0;
    for (int16_t s : pcm)
        sum += double(s) * double(s);
    return 20.0 * std::log10(std::sqrt(sum / double(std::max<size_t>(pcm.size(), 1))) / 32768.0);
}

} // namespace

void ResamplerTest::silenceGetsTheNoiseFloor_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("floor");
    QTest::addColumn<double>("expected");
    // Expected levels are written as plain numbers, so a changed constant fails the test instead
    // of moving the expectation with it.
    QTest::newRow("16 kHz, default") << 16000.0 << Resampler::defaultNoiseFloorDbfs << -60.0;
    QTest::newRow("48 kHz, default") << 48000.0 << Resampler::defaultNoiseFloorDbfs << -60.0;
    QTest::newRow("page decoder") << 48000.0 << DecoderSettings::page().noiseFloorDbfs << -55.0;
    QTest::newRow("dictation decoder") << 48000.0 << DecoderSettings::dictation().noiseFloorDbfs << -60.0;
}

// Below about -65 dBFS the decoder loses its way; the page decoder's floor sits at -55 dBFS,
// dictation's at -60 dBFS.
void ResamplerTest::silenceGetsTheNoiseFloor()
{
    QFETCH(double, rate);
    QFETCH(double, floor);
    QFETCH(double, expected);
    Resampler resampler(floor);
    resampler.reset(rate);
    const std::vector<float> silence(size_t(rate), 0.0f);
    std::vector<int16_t> out;
    resampler.process(silence.data(), int(silence.size()), out);
    // One second in must give about one second out at either input rate, with 64 samples (4 ms) of
    // slack.
    QVERIFY(std::abs(double(out.size()) - 16000.0) < 64);
    const double level = dbfs(out);
    QVERIFY2(std::abs(level - expected) < 0.2, qPrintable(QString::number(level)));
}

void ResamplerTest::toneKeepsItsLevel()
{
    Resampler resampler;
    resampler.reset(48000.0);
    std::vector<float> tone(48000);
    // 440 Hz lies far below the 8 kHz that 16 kHz output can carry, so the conversion should not
    // weaken it.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(double(i) * 2 * M_PI * 440.0 / 48000.0));
    std::vector<int16_t> out;
    resampler.process(tone.data(), int(tone.size()), out);
    // 0.5 peak is -9 dBFS RMS.
    QVERIFY(std::abs(dbfs(out) - (20.0 * std::log10(0.5 / std::sqrt(2.0)))) < 0.3);
}

QTEST_APPLESS_MAIN(ResamplerTest)
#include "tst_resampler.moc"
