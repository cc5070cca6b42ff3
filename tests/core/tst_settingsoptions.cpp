/*
 * Pins down the names, labels, colours, opacities and fonts behind the settings options. Parsing
 * sends each table name through nine option types and expects an exact list of those that accept
 * it, so a name that starts to match a second type fails the test. The colour checks tie the CSS
 * strings to the QColor values, so the two forms cannot drift apart. The font checks pass in their
 * own list of installed families where the choice depends on it, which keeps those rows
 * independent of the machine.
 */
#include "orvale/core/PromptFont.h"
#include "orvale/core/SettingsOptions.h"
#include "orvale/core/SharedColors.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

#include <cmath>

// Qt Test calls the private slots in the order declared. A slot whose name ends in _data runs
// first and builds the table; its partner is then called once per row.
class SettingsOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void parsing_data();
    void parsing();
    void caseOrderAndLabels();
    void cssStringsMatchColours();
    void cueOpacities();
    void fontRule_data();
    void fontRule();
    void dyslexiaIgnoresWeight();
};

// Parses a name with every option type and reports which accepted it.
static QStringList acceptedBy(const QString& name)
{
    QStringList types;
    // The tag value is never read; it only carries the option type into the generic lambda, where
    // decltype recovers it.
    auto probe = [&](auto tag, const char* type) {
        using T = decltype(tag);
        if (auto value = optionFromName<T>(name)) {
            // Checks the way back from value to name. On a mismatch QCOMPARE records the failure
            // and returns from the lambda only, so that type is left out of the list and the later
            // probes still run.
            QCOMPARE(optionName(*value), name);
            types.append(QString::fromLatin1(type));
        }
    };
    // The probe order is the order of the returned list, which matters to the comparison once a
    // name belongs to more than one type.
    probe(ListeningMode{}, "ListeningMode");
    probe(OverlayMode{}, "OverlayMode");
    probe(NotchDisplayMode{}, "NotchDisplayMode");
    probe(ExternalDisplayMode{}, "ExternalDisplayMode");
    probe(MirrorAxis{}, "MirrorAxis");
    probe(FontSizePreset{}, "FontSizePreset");
    probe(FontFamilyPreset{}, "FontFamilyPreset");
    probe(FontColorPreset{}, "FontColorPreset");
    probe(CueBrightness{}, "CueBrightness");
    return types;
}

void SettingsOptionsTest::parsing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("types");
    QTest::newRow("lg") << "lg" << QStringList{"FontSizePreset"};
    // Matching is exact: a change of case, a display label or a trailing space makes a name
    // unknown to all the types, and the expected list is empty.
    QTest::newRow("upper case LG") << "LG" << QStringList{};
    QTest::newRow("word large") << "large" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("silencePaused") << "silencePaused" << QStringList{"ListeningMode"};
    QTest::newRow("label instead of name") << "Voice-Activated" << QStringList{};
    QTest::newRow("off") << "off" << QStringList{"ExternalDisplayMode"};
    QTest::newRow("both") << "both" << QStringList{"MirrorAxis"};
    QTest::newRow("trailing space") << "pinned " << QStringList{};
    QTest::newRow("dyslexia") << "dyslexia" << QStringList{"FontFamilyPreset"};
    QTest::newRow("bright") << "bright" << QStringList{"CueBrightness"};
}

void SettingsOptionsTest::parsing()
{
    QFETCH(QString, name);
    QFETCH(QStringList, types);
    QCOMPARE(acceptedBy(name), types);
}

void SettingsOptionsTest::caseOrderAndLabels()
{
    QStringList names;
    for (const auto& c : allOptions<ListeningMode>())
        names << QString::fromLatin1(c.name) + "=" + optionLabel(c.value);
    // Joining name and label in one list checks the order of the options as well as their text, so
    // reordering the cases fails here too.
    QCOMPARE(names,
             (QStringList{"wordTracking=Word Tracking", "classic=Classic", "silencePaused=Voice-Activated"}));
    QCOMPARE(allOptions<FontColorPreset>().size(), size_t(6));
    QCOMPARE(optionName(FontColorPreset::orange), QStringLiteral("orange"));
    QCOMPARE(pointSize(FontSizePreset::xs), 14);
    QCOMPARE(pointSize(FontSizePreset::sm), 16);
    QCOMPARE(pointSize(FontSizePreset::lg), 20);
    QCOMPARE(pointSize(FontSizePreset::xl), 24);
}

void SettingsOptionsTest::cssStringsMatchColours()
{
    QCOMPARE(presetColor(FontColorPreset::white), QColor(Qt::white));
    QCOMPARE(cssColor(FontColorPreset::white), QStringLiteral("#ffffff"));
    // The web strings are the view colours rounded to whole numbers from 0 to 255.
    for (const auto& c : allOptions<FontColorPreset>()) {
        // White is written as #ffffff, not in the rgb() form built below, so it has its own check
        // above.
        if (c.value == FontColorPreset::white)
            continue;
        const QColor colour = presetColor(c.value);
        // Rounds to the nearest whole number instead of cutting off: a channel of 0.25 gives 63.75
        // and so 64, where a plain cast would give 63.
        const QString expected = QStringLiteral("rgb(%1,%2,%3)")
                                     .arg(std::lround(colour.redF() * 255))
                                     .arg(std::lround(colour.greenF() * 255))
                                     .arg(std::lround(colour.blueF() * 255));
        QCOMPARE(cssColor(c.value), expected);
    }
    const QColor accent = appAccentColor();
    QCOMPARE(accent.name(), QStringLiteral("#d0339c"));
    // Compared with a tolerance because QColor keeps alpha as a 16-bit integer: 0.12 becomes 7864
    // / 65535, about 0.119997.
    QVERIFY(std::abs(faintPrimaryFill().alphaF() - 0.12f) < 0.001f);
}

void SettingsOptionsTest::cueOpacities()
{
    QCOMPARE(unreadOpacity(CueBrightness::dim), 0.2);
    QCOMPARE(readOpacity(CueBrightness::dim), 0.5);
    QCOMPARE(unreadOpacity(CueBrightness::bright), 0.8);
    QCOMPARE(readOpacity(CueBrightness::bright), 1.0);
    QCOMPARE(unreadOpacity(CueBrightness::low), 0.35);
    QCOMPARE(readOpacity(CueBrightness::medium), 0.7);
}

void SettingsOptionsTest::fontRule_data()
{
    QTest::addColumn<FontFamilyPreset>("family");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("expectedFamily");
    QTest::addColumn<bool>("fixedPitch");

    // The system family differs between platforms, so the expected name is asked for at run time
    // instead of being written out.
    const QString system = PromptFont::systemFont(20, QFont::DemiBold).family();
    QTest::newRow("sans is the system font") << FontFamilyPreset::sans << QStringList{} << system << false;
    QTest::newRow("dyslexia without the font")
        << FontFamilyPreset::dyslexia << QStringList{} << system << false;
    // With both families present OpenDyslexic3 wins; the next row shows OpenDyslexic as the second
    // choice, and the row before shows the system font as the last resort.
    QTest::newRow("dyslexia with OpenDyslexic3")
        << FontFamilyPreset::dyslexia << QStringList{"OpenDyslexic3", "OpenDyslexic"} << "OpenDyslexic3"
        << false;
    QTest::newRow("dyslexia with Debian's OpenDyslexic")
        << FontFamilyPreset::dyslexia << QStringList{"OpenDyslexic"} << "OpenDyslexic" << false;
}

void SettingsOptionsTest::fontRule()
{
    QFETCH(FontFamilyPreset, family);
    QFETCH(QStringList, installed);
    QFETCH(QString, expectedFamily);
    // The lambda stands in for the real font lookup. QFont::family() gives the requested name, not
    // the matched one, so the dyslexia rows pass without those fonts being installed.
    const QFont font = PromptFont::font(family, 20, QFont::DemiBold,
                                        [&](const QString& name) { return installed.contains(name); });
    QCOMPARE(font.family(), expectedFamily);
    QCOMPARE(font.pixelSize(), 20);
}

void SettingsOptionsTest::dyslexiaIgnoresWeight()
{
    auto installed = [](const QString& name) { return name == QLatin1String("OpenDyslexic3"); };
    const QFont font = PromptFont::font(FontFamilyPreset::dyslexia, 24, QFont::Bold, installed);
    // Bold was asked for, yet the dyslexia font comes back in normal weight, while sans below
    // keeps the DemiBold it was given.
    QCOMPARE(font.weight(), QFont::Normal);
    const QFont sans = PromptFont::font(FontFamilyPreset::sans, 20, QFont::DemiBold);
    QCOMPARE(sans, PromptFont::systemFont(20, QFont::DemiBold));
    QCOMPARE(sans.weight(), QFont::DemiBold);
    const QFont mono = PromptFont::font(FontFamilyPreset::mono, 16, QFont::DemiBold);
    // Measures the font actually resolved: four narrow letters must be as wide as four wide ones,
    // which holds only if the mono preset ends up with a fixed-pitch face.
    const QFontMetricsF metrics(mono);
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
             metrics.horizontalAdvance(QStringLiteral("MMMM")));
    QCOMPARE(mono.pixelSize(), 16);
}

// QFont and QFontMetricsF need a GUI application object, which this macro creates before the slots
// run. The moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SettingsOptionsTest)
#include "tst_settingsoptions.moc"
