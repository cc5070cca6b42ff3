#include "orvale/platform/speech/NoiseSuppressor.h"

#include <QTest>

#include <cmath>

// What the decoder hears of a room: loud steady noise lowered, a quiet room's input untouched, and
// every sample once, in order, whichever it is.
class NoiseSuppressorTest : public QObject {
    Q_OBJECT
private slots:
    void quietRoomPassesUntouchedAtOnce_data();
    void quietRoomPassesUntouchedAtOnce();
    void loudNoiseIsLowered();
    void everySampleComesOutOnceAcrossSwitches();
    void restartMeasuresTheRoomAgain();
};

namespace {

constexpr int rate = 16000;

// Syllables of a voiced sound, 300 ms on and 200 ms off, at about -20 dBFS, with white noise `noiseDb`
// below them; deterministic.
std::vector<int16_t> voiceInNoise(double seconds, double noiseDb, uint32_t seed = 7)
{
    const double pi = 3.14159265358979323846;
    const double voice = 0.1 * 32768.0;
    const double noise = voice * std::pow(10.0, -noiseDb / 20.0) * std::sqrt(3.0);
    std::vector<int16_t> out(size_t(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        const bool on = std::fmod(t, 0.5) < 0.3;
        const double v =
            on ? voice * (std::sin(2 * pi * 220 * t) + 0.5 * std::sin(2 * pi * 660 * t)) / 1.12 : 0;
        seed = seed * 1664525u + 1013904223u;
        const double n = (double(seed >> 8) / double(1u << 24) - 0.5) * 2.0 * noise;
        out[i] = int16_t(std::clamp(std::lround(v + n), -32768L, 32767L));
    }
    return out;
}

// Loudness, in dB, of the pauses between syllables from `from` seconds on, up to `to`.
double pausesDb(const std::vector<int16_t>& pcm, double from, double to = 1e9)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = size_t(from * rate); i < std::min(pcm.size(), size_t(to * rate)); ++i) {
        const double t = std::fmod(double(i) / rate, 0.5);
        if (t > 0.35 && t < 0.45) {
            sum += double(pcm[i]) * double(pcm[i]);
            ++count;
        }
    }
    return 10.0 * std::log10(sum / double(std::max<size_t>(count, 1)) + 1e-9);
}

// Samples [at, at + n) of pcm, fewer at its end.
std::vector<int16_t> slice(const std::vector<int16_t>& pcm, size_t at, size_t n)
{
    return {pcm.begin() + std::ptrdiff_t(at), pcm.begin() + std::ptrdiff_t(std::min(at + n, pcm.size()))};
}

// Feeds pcm in chunks of the given sizes in turn; returns what came out.
std::vector<int16_t> feed(NoiseSuppressor& suppressor, const std::vector<int16_t>& pcm,
                          std::vector<size_t> chunks = {1600})
{
    std::vector<int16_t> out;
    size_t at = 0;
    for (size_t k = 0; at < pcm.size(); ++k) {
        const size_t n = std::min(chunks[k % chunks.size()], pcm.size() - at);
        std::vector<int16_t> chunk = slice(pcm, at, n);
        suppressor.process(chunk);
        out.insert(out.end(), chunk.begin(), chunk.end());
        at += n;
    }
    return out;
}

} // namespace

void NoiseSuppressorTest::quietRoomPassesUntouchedAtOnce_data()
{
    QTest::addColumn<double>("noiseDb");
    QTest::addColumn<int>("suppressionDb");
    QTest::newRow("noise 40 dB below the voice") << 40.0 << 10;
    QTest::newRow("noise 25 dB below") << 25.0 << 10;
    QTest::newRow("loud noise, suppression off") << 10.0 << 0;
}

// Suppression would delay the sound and change clean speech a little. Once the room has been
// heard for a second, what comes out is the input itself, and chunks of any size (those of a
// microphone's callbacks) come out as they went in.
void NoiseSuppressorTest::quietRoomPassesUntouchedAtOnce()
{
    QFETCH(double, noiseDb);
    QFETCH(int, suppressionDb);
    NoiseSuppressor suppressor(suppressionDb);
    const std::vector<int16_t> in = voiceInNoise(19, noiseDb);
    std::vector<int16_t> out;
    size_t at = 0;
    for (size_t n : {37, 1600, 160, 3, 4410, 999}) {
        for (int k = 0; k < 40 && at < in.size(); ++k) {
            std::vector<int16_t> chunk = slice(in, at, n);
            const std::vector<int16_t> expected = chunk;
            suppressor.process(chunk);
            at += expected.size();
            if (at > size_t(2 * rate))
                QVERIFY2(chunk == expected, qPrintable(QStringLiteral("at sample %1").arg(at)));
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
    }
    QVERIFY(!suppressor.suppressing());
    QCOMPARE(out.size(), at);
    QVERIFY(std::equal(out.begin() + rate, out.end(), in.begin() + rate));
}

void NoiseSuppressorTest::loudNoiseIsLowered()
{
    NoiseSuppressor suppressor(10);
    const std::vector<int16_t> in = voiceInNoise(10, 10);
    const std::vector<int16_t> out = feed(suppressor, in);
    QVERIFY(suppressor.suppressing());
    // A frame of the suppressor, and at most one not yet full, wait.
    QVERIFY(in.size() - out.size() >= size_t(NoiseSuppressor::frameSamples));
    QVERIFY(in.size() - out.size() < size_t(2 * NoiseSuppressor::frameSamples));
    // The output starts with what the input did: compare like with like.
    const std::vector<int16_t> aligned = slice(in, 0, out.size());
    const double lowered = pausesDb(aligned, 3) - pausesDb(out, 3);
    QVERIFY2(lowered > 6, qPrintable(QString::number(lowered)));
}

// Noise that goes and comes back: the output never repeats or loses a sample, and while the room
// is quiet the untouched input comes out at once, sample for sample.
void NoiseSuppressorTest::everySampleComesOutOnceAcrossSwitches()
{
    NoiseSuppressor suppressor(10);
    std::vector<int16_t> in = voiceInNoise(6, 10, 11);
    const std::vector<int16_t> quiet = voiceInNoise(24, 40, 13);
    const std::vector<int16_t> noisy = voiceInNoise(24, 10, 17);
    in.insert(in.end(), quiet.begin(), quiet.end());
    in.insert(in.end(), noisy.begin(), noisy.end());
    std::vector<int16_t> out;
    std::vector<size_t> switches; // output sizes when suppression stopped or started
    bool on = suppressor.suppressing();
    for (size_t at = 0; at < in.size(); at += 1000) {
        std::vector<int16_t> chunk = slice(in, at, 1000);
        suppressor.process(chunk);
        out.insert(out.end(), chunk.begin(), chunk.end());
        const size_t inSoFar = std::min(at + 1000, in.size());
        QVERIFY(out.size() <= inSoFar);
        QVERIFY(inSoFar - out.size() < size_t(2 * NoiseSuppressor::frameSamples));
        if (!suppressor.suppressing())
            QCOMPARE(out.size(), inSoFar);
        if (suppressor.suppressing() != on) {
            on = !on;
            switches.push_back(out.size());
        }
    }
    QCOMPARE(switches.size(), size_t(2));
    QVERIFY(std::equal(out.begin() + std::ptrdiff_t(switches[0]), out.begin() + std::ptrdiff_t(switches[1]),
                       in.begin() + std::ptrdiff_t(switches[0])));
}

// A new recognition task may listen in another room: the room is measured again at once, and a
// suppressor that had learnt a quiet one learns the loud noise from nothing rather than slowly.
void NoiseSuppressorTest::restartMeasuresTheRoomAgain()
{
    NoiseSuppressor suppressor(10);
    feed(suppressor, voiceInNoise(20, 40));
    QVERIFY(!suppressor.suppressing());
    suppressor.restart();
    const std::vector<int16_t> in = voiceInNoise(3, 10, 21);
    const std::vector<int16_t> out = feed(suppressor, in, {333});
    QVERIFY(suppressor.suppressing());
    const std::vector<int16_t> aligned = slice(in, 0, out.size());
    // From the first measure on, a second in.
    const double lowered = pausesDb(aligned, 1, 2) - pausesDb(out, 1, 2);
    QVERIFY2(lowered > 6, qPrintable(QString::number(lowered)));
}

QTEST_APPLESS_MAIN(NoiseSuppressorTest)
#include "tst_noisesuppressor.moc"
