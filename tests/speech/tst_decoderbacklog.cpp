#include "orvale/platform/speech/DecoderBacklog.h"

#include <QList>
#include <QTest>

// Which waiting audio the decoder drops: the reader's words that waited for the model, or for a
// machine that stalled a moment, are decoded; a decoder that keeps falling behind is not fed a
// backlog for ever.
class DecoderBacklogTest : public QObject {
    Q_OBJECT
private slots:
    void fellBehind_data();
    void fellBehind();
};

void DecoderBacklogTest::fellBehind_data()
{
    // The seconds of audio each pass takes, and the first pass that drops them (-1: none).
    QTest::addColumn<QList<double>>("passes");
    QTest::addColumn<int>("dropped");
    QTest::newRow("steady decoding") << QList<double>{0.064, 0.064, 0.128, 0.064, 0.064} << -1;
    QTest::newRow("audio that waited for the model, then caught up")
        << QList<double>{39.0, 1.2, 0.1, 0.064} << -1;
    QTest::newRow("a stall of some seconds") << QList<double>{0.064, 0.064, 4.5, 0.2, 0.064} << -1;
    QTest::newRow("stalls one after another on a busy machine")
        << QList<double>{0.7, 2.2, 1.5, 3.9, 6.0, 8.5, 2.0, 0.3} << -1;
    QTest::newRow("a long stall, caught up") << QList<double>{0.064, 14.0, 0.5, 0.064} << -1;
    QTest::newRow("slower than the microphone") << QList<double>{2.0, 4.0, 8.0, 16.0, 32.0} << 4;
    QTest::newRow("behind, and no further") << QList<double>{11.0, 11.0, 10.5} << -1;
    QTest::newRow("more than a minute waited") << QList<double>{61.0} << 0;
    QTest::newRow("a minute waited") << QList<double>{60.0, 0.5} << -1;
}

void DecoderBacklogTest::fellBehind()
{
    QFETCH(QList<double>, passes);
    QFETCH(int, dropped);
    DecoderBacklog backlog;
    int first = -1;
    for (int i = 0; i < passes.size(); ++i)
        if (backlog.fellBehind(passes[i]) && first < 0)
            first = i;
    QCOMPARE(first, dropped);
}

QTEST_APPLESS_MAIN(DecoderBacklogTest)
#include "tst_decoderbacklog.moc"
