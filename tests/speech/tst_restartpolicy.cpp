/*
 * Runs lists of named events through one restart policy per row and compares the answer to each
 * event, then the final retry count. A helper turns an event into a policy call and the decision
 * into a short word or a delay, so that a whole history reads as two lists of strings. No
 * recognizer, clock or audio takes part.
 */
#include "orvale/speech/RestartPolicy.h"

#include <QTest>

// The back-off of recognition as one table: each row a run of failures and what follows each.
class RestartPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void decisions_data();
    void decisions();
};

namespace {

// "error" a counted recognition error, "begin" a failed begin, "1110"/"216" the recoverable codes
// with the capture running ("…-stopped" without), "used" a used transcription, "stop" a stop.
QString step(RestartPolicy& policy, const QString& event)
{
    RestartDecision d;
    // Use and stop change the policy without asking it for a decision, so they answer with a fixed
    // word that keeps both lists the same length.
    if (event == QLatin1String("used")) {
        policy.reset();
        return QStringLiteral("reset");
    }
    if (event == QLatin1String("stop")) {
        policy.exhaust();
        return QStringLiteral("stopped");
    }
    if (event == QLatin1String("begin"))
        d = policy.failedBegin();
    else if (event == QLatin1String("error"))
        d = policy.recognitionError(RecognitionErrorCode::decoderFailed, true);
    else if (event == QLatin1String("model"))
        d = policy.recognitionError(RecognitionErrorCode::modelUnavailable, true);
    else {
        // Every event not named above lands here. The suffix says whether the capture runs, and
        // anything that does not begin with 1110 is taken as the fell-behind code.
        const bool running = !event.endsWith(QLatin1String("-stopped"));
        const auto code = event.startsWith(QLatin1String("1110")) ? RecognitionErrorCode::noSpeech
                                                                  : RecognitionErrorCode::fellBehind;
        d = policy.recognitionError(code, running);
    }
    switch (d.action) {
    case RestartDecision::Action::softRestartNow:
        return QStringLiteral("now");
    case RestartDecision::Action::endListening:
        return QStringLiteral("end");
    case RestartDecision::Action::beginAfter:
        // The number is printed in its shortest form, so one second appears as "1" in the table,
        // not "1.0".
        return QString::number(d.delaySeconds);
    }
    return {};
}

QStringList repeated(const QString& s, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(s);
    return out;
}

} // namespace

void RestartPolicyTest::decisions_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");
    // The count after the last event of the row, not after each one.
    QTest::addColumn<qint64>("retryCount");

    // Eleven events give eleven answers: three growing delays, seven more at the 1.5 s cap, then
    // the end. The ending failure leaves the count at ten.
    QTest::newRow("errors back off, the eleventh ends")
        << repeated("error", 11) << (QStringList{"0.5", "1", "1.5"} + repeated("1.5", 7) + QStringList{"end"})
        << qint64(10);
    QTest::newRow("a model that fails to load is counted")
        << QStringList{"model", "model"} << QStringList{"0.5", "1"} << qint64(2);
    QTest::newRow("failed begins always wait half a second")
        << repeated("begin", 11) << (repeated("0.5", 10) + QStringList{"end"}) << qint64(10);
    // Five failed begins have already raised the count to 5, so the first error after them waits
    // the full 1.5 s instead of 0.5 s. The sixth error is the eleventh failure and ends listening.
    QTest::newRow("failed begins and errors share the count")
        << (repeated("begin", 5) + repeated("error", 6))
        << (repeated("0.5", 5) + repeated("1.5", 5) + QStringList{"end"}) << qint64(10);
    QTest::newRow("a used transcription starts again at half a second")
        << QStringList{"error", "error", "used", "error"} << QStringList{"0.5", "1", "reset", "0.5"}
        << qint64(1);
    // Thirty is three times the limit for counted failures, and the count still reads zero.
    QTest::newRow("no speech restarts at once without limit")
        << repeated("1110", 30) << repeated("now", 30) << qint64(0);
    QTest::newRow("fell behind restarts at once without limit")
        << repeated("216", 30) << repeated("now", 30) << qint64(0);
    QTest::newRow("recoverable with the capture stopped begins after 0.1 s")
        << QStringList{"1110-stopped", "216-stopped"} << QStringList{"0.1", "0.1"} << qint64(0);
    // Nine errors leave one retry. The recoverable error clears the count, so the next error waits
    // 0.5 s and counts as the first; without that it would wait 1.5 s as the tenth.
    QTest::newRow("a recoverable error clears the count")
        << (repeated("error", 9) + QStringList{"216", "error"})
        << (QStringList{"0.5", "1"} + repeated("1.5", 7) + QStringList{"now", "0.5"}) << qint64(1);
    // A stop puts the count at its limit of ten, so the first failure after it already ends
    // listening.
    QTest::newRow("after stop a failure ends listening")
        << QStringList{"stop", "error"} << QStringList{"stopped", "end"} << qint64(10);
    QTest::newRow("after stop a failed begin ends listening")
        << QStringList{"stop", "begin"} << QStringList{"stopped", "end"} << qint64(10);
}

void RestartPolicyTest::decisions()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);
    QFETCH(qint64, retryCount);
    // The policy lives for the whole row, because each answer depends on the failures before it.
    RestartPolicy policy;
    QStringList got;
    for (const QString& e : events)
        got.append(step(policy, e));
    QCOMPARE(got, expected);
    QCOMPARE(policy.retryCount(), retryCount);
}

QTEST_APPLESS_MAIN(RestartPolicyTest)
#include "tst_restartpolicy.moc"
