/*
 * Checks over a real D-Bus session bus that one instance owns the application's name and that
 * others can reach it. The tests that need an owner claim the name with a local DesktopInstance,
 * send raw method calls from a second, named connection, and then look at the owner's signals or
 * at the reply. They share one bus name, so an instance has to give the name up when it goes out
 * of scope, or the next test could not become primary.
 */
#include "orvale/platform/dbus/DesktopInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>
#include <QTest>

class DesktopInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void objectPath();
    void secondLaunchForwards();
    void servicesEntryAnswers_data();
    void servicesEntryAnswers();
    void desktopAction();
    void nobodyAnswers();

private:
    // Set once in initTestCase. It holds the process id, so that two runs on the same bus do not
    // compete for one name.
    QString m_name;
};

void DesktopInstanceTest::initTestCase()
{
    // A skip here skips the whole class, so a machine without a bus reports a skip and no
    // failures.
    if (!DesktopInstance::hasSessionBus())
        QSKIP("No D-Bus session bus (run the tests under dbus-run-session)");
    // Process 4242 gets org.orvale.OrvaleTest.Unit4242. The digits stand behind letters because no
    // element of a bus name may begin with a digit.
    m_name = QStringLiteral("org.orvale.OrvaleTest.Unit%1").arg(QCoreApplication::applicationPid());
}

void DesktopInstanceTest::objectPath()
{
    QCOMPARE(DesktopInstance::objectPath(QStringLiteral("org.orvale.Orvale")),
             QStringLiteral("/org/orvale/Orvale"));
}

void DesktopInstanceTest::secondLaunchForwards()
{
    DesktopInstance first(m_name);
    QCOMPARE(first.claim(), DesktopInstance::Role::primary);
    // Created and claimed while first is alive and holds the name, which is what makes this one
    // secondary.
    DesktopInstance second(m_name);
    QCOMPARE(second.claim(), DesktopInstance::Role::secondary);

    // What a second process sends (the forwarding itself runs in the application test).
    QSignalSpy opened(&first, &DesktopInstance::openRequested);
    QSignalSpy activated(&first, &DesktopInstance::activateRequested);
    QDBusConnection peer =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("peer0"));
    const QString path = DesktopInstance::objectPath(m_name);
    const QString iface = QStringLiteral("org.freedesktop.Application");
    // The escapes %20 have to arrive as they were sent, neither decoded nor encoded twice.
    const QStringList uris{QStringLiteral("orvale://read?text=a%20b"),
                           QStringLiteral("file:///tmp/x%20y.orvale")};
    QDBusMessage open = QDBusMessage::createMethodCall(m_name, path, iface, QStringLiteral("Open"));
    open << uris << QVariantMap{{QStringLiteral("activation-token"), QStringLiteral("token-1")}};
    // Owner and caller share this thread, so a blocking call would wait for an answer that only
    // this thread can give. QTRY_COMPARE runs the event loop until the signal has come.
    peer.asyncCall(open);
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toStringList(), uris);
    QCOMPARE(opened.at(0).at(1).toString(), QStringLiteral("token-1"));

    QDBusMessage activate = QDBusMessage::createMethodCall(m_name, path, iface, QStringLiteral("Activate"));
    // Open carried its token as activation-token; here the older key desktop-startup-id must end
    // up in the signal just the same.
    activate << QVariantMap{{QStringLiteral("desktop-startup-id"), QStringLiteral("id-2")}};
    peer.asyncCall(activate);
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("id-2"));
    QDBusConnection::disconnectFromBus(QStringLiteral("peer0"));
}

void DesktopInstanceTest::servicesEntryAnswers_data()
{
    QTest::addColumn<QString>("error");
    // An empty error stands for success: the handler then returns nullopt.
    QTest::newRow("text read") << QString();
    QTest::newRow("no text") << QStringLiteral("No text found on pasteboard");
}

void DesktopInstanceTest::servicesEntryAnswers()
{
    QFETCH(QString, error);
    DesktopInstance first(m_name);
    QCOMPARE(first.claim(), DesktopInstance::Role::primary);
    int calls = 0;
    first.setReadInOrvaleHandler([&]() -> std::optional<QString> {
        ++calls;
        if (error.isEmpty())
            return std::nullopt;
        return error;
    });
    // Called as another program would, on a connection of its own.
    QDBusConnection peer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("peer"));
    QVERIFY(peer.isConnected());
    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_name, DesktopInstance::objectPath(m_name), QString::fromLatin1(DesktopInstance::ownInterface),
        QStringLiteral("ReadInOrvale"));
    QDBusPendingCall pending = peer.asyncCall(call);
    QTRY_VERIFY(pending.isFinished());
    QCOMPARE(calls, 1);
    if (error.isEmpty()) {
        QCOMPARE(pending.reply().type(), QDBusMessage::ReplyMessage);
    } else {
        // The handler's text travels as the message of a D-Bus error, under a fixed name by which
        // a caller can recognise the case.
        QCOMPARE(pending.reply().type(), QDBusMessage::ErrorMessage);
        QCOMPARE(pending.reply().errorName(), QString::fromLatin1(DesktopInstance::noTextError));
        QCOMPARE(pending.reply().errorMessage(), error);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("peer"));
}

void DesktopInstanceTest::desktopAction()
{
    DesktopInstance first(m_name);
    QCOMPARE(first.claim(), DesktopInstance::Role::primary);
    QSignalSpy actions(&first, &DesktopInstance::actionRequested);
    QDBusConnection peer =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("peer2"));
    QDBusMessage call = QDBusMessage::createMethodCall(m_name, DesktopInstance::objectPath(m_name),
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("ActivateAction"));
    // The empty list and map have to be sent too, as they are part of the method's signature.
    call << QStringLiteral("read-clipboard") << QVariantList() << QVariantMap();
    QDBusPendingCall pending = peer.asyncCall(call);
    QTRY_COMPARE(actions.count(), 1);
    QCOMPARE(actions.at(0).at(0).toString(), QStringLiteral("read-clipboard"));
    QTRY_VERIFY(pending.isFinished());
    QCOMPARE(pending.reply().type(), QDBusMessage::ReplyMessage);
    QDBusConnection::disconnectFromBus(QStringLiteral("peer2"));
}

void DesktopInstanceTest::nobodyAnswers()
{
    DesktopInstance lonely(m_name + QStringLiteral(".Nobody"));
    QVERIFY(!lonely.forwardActivate(QString()));
    // Starts as true, so that the check shows the call itself setting it to false.
    bool delivered = true;
    lonely.forwardReadInOrvale(&delivered);
    QVERIFY(!delivered);
}

QTEST_GUILESS_MAIN(DesktopInstanceTest)
#include "tst_desktopinstance.moc"
