#include "orvale/platform/speech/PageLanguageModel.h"

#include <QTest>

#include <cmath>
#include <optional>

// The page model's view of where an utterance begins: at the page's start, and at each of its
// sentences, since the decoder begins a new utterance after a pause.
class PageLanguageModelTest : public QObject {
    Q_OBJECT
private slots:
    void utteranceStarts_data();
    void utteranceStarts();
    void sentenceEnds_data();
    void sentenceEnds();
};

namespace {

// The probability of a bigram in ARPA text; none when the model does not list it.
std::optional<double> bigram(const QByteArray& arpa, const QString& first, const QString& second)
{
    bool inBigrams = false;
    for (const QString& line : QString::fromUtf8(arpa).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('\\'))) {
            inBigrams = line == QLatin1String("\\2-grams:");
            continue;
        }
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (inBigrams && f.size() >= 3 && f[1] == first && f[2] == second)
            return std::pow(10.0, f[0].toDouble());
    }
    return std::nullopt;
}

} // namespace

void PageLanguageModelTest::utteranceStarts_data()
{
    QTest::addColumn<bool>("sentences");
    QTest::addColumn<QString>("word");
    QTest::addColumn<double>("probability"); // after <s>; 0: not listed
    // "the harbour was quiet. later the children came. nobody spoke": starts at 4 and 8.
    // With sentences: <s> is followed by the (1 + 1 for the page start), later (1), nobody (1).
    QTest::newRow("page start, as likely as the sentences together") << true << "the" << (2 - 0.1) / 4;
    QTest::newRow("a sentence") << true << "later" << (1 - 0.1) / 4;
    QTest::newRow("the last sentence") << true << "nobody" << (1 - 0.1) / 4;
    QTest::newRow("not a sentence start") << true << "children" << 0.0;
    QTest::newRow("without sentences: page start") << false << "the" << 1 - 0.1;
    QTest::newRow("without sentences: a sentence") << false << "later" << 0.0;
}

void PageLanguageModelTest::utteranceStarts()
{
    QFETCH(bool, sentences);
    QFETCH(QString, word);
    QFETCH(double, probability);
    const QStringList tokens =
        QStringLiteral("the harbour was quiet later the children came nobody spoke").split(QLatin1Char(' '));
    const QByteArray arpa =
        buildPageLanguageModel(tokens, {.discount = 0.1, .sentenceStarts = sentences}, {4, 8});
    const auto p = bigram(arpa, QStringLiteral("<s>"), word);
    if (probability == 0.0) {
        QVERIFY(!p);
        return;
    }
    QVERIFY(p);
    QVERIFY2(std::abs(*p - probability) < 1e-4, qPrintable(QString::number(*p)));
}

void PageLanguageModelTest::sentenceEnds_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("ends");
    QTest::newRow("full stop") << "quiet." << true;
    QTest::newRow("question") << "why?" << true;
    QTest::newRow("exclamation") << "now!" << true;
    QTest::newRow("inside a quotation") << "said.\u201d" << true;
    QTest::newRow("inside brackets") << "(again.)" << true;
    QTest::newRow("comma") << "turned," << false;
    QTest::newRow("inner full stop") << "e.g" << false;
    QTest::newRow("plain word") << "dusk" << false;
    QTest::newRow("only a quote") << "\"" << false;
}

void PageLanguageModelTest::sentenceEnds()
{
    QFETCH(QString, word);
    QFETCH(bool, ends);
    QCOMPARE(endsSentence(word), ends);
}

QTEST_APPLESS_MAIN(PageLanguageModelTest)
#include "tst_pagelanguagemodel.moc"
