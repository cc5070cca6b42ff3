/*
 * Checks spokenNumberForms(), which turns a string of digits into the phrases a reader may say for
 * it. The rows pair an input with its full list of forms, and a single slot compares them, so a
 * missing, extra or reordered phrase fails.
 */
#include "orvale/platform/speech/SpokenNumbers.h"

#include <QTest>

// Numbers written in digits and the ways they are said, so that a reader saying a year in pairs
// is heard as the page's number.
class SpokenNumbersTest : public QObject {
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
};

void SpokenNumbersTest::forms_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QStringList>("forms");
    // There is no "twenty hundred" form here because the hundreds digit is zero; 1984 and 4512 do
    // get theirs.
    QTest::newRow("year of this century in pairs first")
        << "2027"
        << QStringList{"twenty twenty seven", "two thousand twenty seven", "two thousand and twenty seven"};
    QTest::newRow("year of the last century")
        << "1984"
        << QStringList{"nineteen eighty four", "one thousand nine hundred eighty four",
                       "one thousand nine hundred and eighty four", "nineteen hundred eighty four",
                       "nineteen hundred and eighty four"};
    // The pair form needs "oh" for the zero in 05 and moves to the end of the list.
    QTest::newRow("first years of the century in full first")
        << "2005" << QStringList{"two thousand five", "two thousand and five", "twenty oh five"};
    QTest::newRow("amount in hundreds")
        << "4512"
        << QStringList{"forty five twelve", "four thousand five hundred twelve",
                       "four thousand five hundred and twelve", "forty five hundred twelve",
                       "forty five hundred and twelve"};
    // With nothing after the hundreds there is no pair form and no "and" variant.
    QTest::newRow("round hundred") << "1900" << QStringList{"nineteen hundred", "one thousand nine hundred"};
    QTest::newRow("round thousand") << "2000" << QStringList{"two thousand"};
    QTest::newRow("two digits") << "42" << QStringList{"forty two"};
    QTest::newRow("teen") << "13" << QStringList{"thirteen"};
    QTest::newRow("hundreds") << "305" << QStringList{"three hundred five", "three hundred and five"};
    QTest::newRow("zero") << "0" << QStringList{"zero"};
    QTest::newRow("large") << "1500000" << QStringList{"one million five hundred thousand"};
    // One character that is not a digit rejects the whole string; no part of it is converted.
    QTest::newRow("not a number") << "20x7" << QStringList{};
    QTest::newRow("too long") << "1234567890" << QStringList{};
}

void SpokenNumbersTest::forms()
{
    QFETCH(QString, digits);
    QFETCH(QStringList, forms);
    // List equality includes order, so the preferred form has to stay first.
    QCOMPARE(spokenNumberForms(digits), forms);
}

QTEST_APPLESS_MAIN(SpokenNumbersTest)
#include "tst_spokennumbers.moc"
