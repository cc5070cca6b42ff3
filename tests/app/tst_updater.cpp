/*
 * Checks when UpdaterService starts the updater it is given and how it passes on the updater's
 * readiness to check. The configuration entry decides: the exact placeholder text leaves the
 * updater unstarted and unobserved, while the other entries tried here, even a missing one, start
 * it. A fake updater counts its starts and lets the tests switch its flag.
 */
#include "orvale/app/UpdaterService.h"

#include "orvale/resources/BuildInfo.h"

#include <QSignalSpy>
#include <QTest>

namespace {

class FakeUpdater : public Updater {
public:
    explicit FakeUpdater(bool initial) : m_flag(initial) {}
    void start() override { ++starts; }
    bool canCheckForUpdates() const override { return m_flag; }
    void checkForUpdates() override { ++checks; }
    // Signals even when the value stays the same, so that followsTheUpdater can show the service
    // dropping the repeat.
    void setFlag(bool value)
    {
        m_flag = value;
        emit canCheckForUpdatesChanged();
    }
    int starts = 0;
    int checks = 0;

private:
    bool m_flag;
};

} // namespace

class UpdaterTest : public QObject {
    Q_OBJECT
private slots:
    void configuration_data();
    void configuration();
    void followsTheUpdater();
    void thisBuildNeverChecks();
};

void UpdaterTest::configuration_data()
{
    QTest::addColumn<std::optional<QVariant>>("entry");
    QTest::addColumn<bool>("started");
    const QString placeholder = QStringLiteral(ORVALE_UPDATE_KEY_PLACEHOLDER);
    QTest::newRow("placeholder") << std::optional<QVariant>(placeholder) << false;
    QTest::newRow("no entry") << std::optional<QVariant>() << true;
    QTest::newRow("empty string") << std::optional<QVariant>(QString()) << true;
    // The placeholder is matched with regard to case, so this row counts as a real entry.
    QTest::newRow("placeholder in lower case") << std::optional<QVariant>(placeholder.toLower()) << true;
    QTest::newRow("not a string") << std::optional<QVariant>(QVariant(42)) << true;
    QTest::newRow("a key") << std::optional<QVariant>(QStringLiteral("cGVtIGtleQ==")) << true;
}

void UpdaterTest::configuration()
{
    QFETCH(std::optional<QVariant>, entry);
    QFETCH(bool, started);
    auto fake = std::make_unique<FakeUpdater>(true);
    // The service takes ownership of the fake, so the raw pointer is fetched before the move and
    // is good for as long as the service lives.
    FakeUpdater* updater = fake.get();
    UpdaterService service(std::move(fake), entry);
    QCOMPARE(updater->starts, started ? 1 : 0);
    QCOMPARE(service.isObserving(), started);
    // The initial value is there at once.
    QCOMPARE(service.canCheckForUpdates(), started);
    // Switched off and on again, the flag ends at true: an observing service must follow it back,
    // and one left unstarted must stay at false in spite of the signals.
    updater->setFlag(false);
    updater->setFlag(true);
    QCOMPARE(service.canCheckForUpdates(), started);
}

void UpdaterTest::followsTheUpdater()
{
    auto fake = std::make_unique<FakeUpdater>(false);
    FakeUpdater* updater = fake.get();
    UpdaterService service(std::move(fake), std::nullopt);
    QSignalSpy spy(&service, &UpdaterService::canCheckForUpdatesChanged);
    updater->setFlag(true);
    QCOMPARE(service.canCheckForUpdates(), true);
    QCOMPARE(spy.count(), 1);
    // An unchanged value tells nobody.
    updater->setFlag(true);
    QCOMPARE(spy.count(), 1);
    updater->setFlag(false);
    QCOMPARE(spy.count(), 2);
}

void UpdaterTest::thisBuildNeverChecks()
{
    UpdaterService service;
    QVERIFY(!service.canCheckForUpdates());
}

QTEST_GUILESS_MAIN(UpdaterTest)
#include "tst_updater.moc"
