#include "orvale/platform/speech/PocketSphinxEngine.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QTest>

// Where the decoder ends an utterance in unbroken speech: a page's reading is cut only by the
// recogniser's own restart, dictation's every 30 s so that its final passes stay short.
class DecoderSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void utteranceEnds_data();
    void utteranceEnds();
    void backPointersOutlastUtterances();
    void keysTellSettingsApart();
};

void DecoderSettingsTest::utteranceEnds_data()
{
    QTest::addColumn<bool>("page");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("pauseEnded");
    QTest::addColumn<bool>("ends");
    const double restart = SpeechRecognizer::preemptiveRestartSeconds;
    QTest::newRow("page: through the recogniser's restart") << true << restart + 1.0 << false << false;
    QTest::newRow("page: just below its limit") << true << 59.9 << false << false;
    QTest::newRow("page: past its limit") << true << 60.1 << false << true;
    QTest::newRow("page: a pause") << true << 1.0 << true << true;
    QTest::newRow("dictation: just below its limit") << false << 29.9 << false << false;
    QTest::newRow("dictation: past its limit") << false << 30.1 << false << true;
    QTest::newRow("dictation: a pause") << false << 1.0 << true << true;
}

void DecoderSettingsTest::utteranceEnds()
{
    QFETCH(bool, page);
    QFETCH(double, seconds);
    QFETCH(bool, pauseEnded);
    QFETCH(bool, ends);
    const DecoderSettings settings = page ? DecoderSettings::page() : DecoderSettings::dictation();
    QCOMPARE(settings.endsUtterance(seconds, pauseEnded), ends);
}

// The decoder's library aborts when its back-pointer table is asked for a result just as it fills;
// one that no utterance outgrows never gets there. The benchmarks' readings use up to 20,000
// entries in 30 s of unbroken speech (wide page beams, noisy dictation).
void DecoderSettingsTest::backPointersOutlastUtterances()
{
    const double entriesPerSecond = 20000.0 / 30.0;
    for (const DecoderSettings& settings : {DecoderSettings::page(), DecoderSettings::dictation()})
        QVERIFY2(settings.backpointerTableSize >= settings.utteranceLimitSeconds * entriesPerSecond * 1.5,
                 qPrintable(settings.key()));
}

// Decoders are shared by key: two settings that differ must never share one.
void DecoderSettingsTest::keysTellSettingsApart()
{
    const DecoderSettings page = DecoderSettings::page();
    DecoderSettings moreGaussians = page;
    ++moreGaussians.topGaussians;
    DecoderSettings widerBeam = page;
    widerBeam.beam *= 1e-10;
    DecoderSettings noisier = page;
    noisier.noiseSuppressionDb = 0;
    DecoderSettings lookingAhead = page;
    lookingAhead.phoneLookaheadFrames = 5;
    QVERIFY(moreGaussians.key() != page.key());
    QVERIFY(widerBeam.key() != page.key());
    QVERIFY(noisier.key() != page.key());
    QVERIFY(lookingAhead.key() != page.key());
    QVERIFY(DecoderSettings::dictation().key() != page.key());
}

QTEST_APPLESS_MAIN(DecoderSettingsTest)
#include "tst_decodersettings.moc"
