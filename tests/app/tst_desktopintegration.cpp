/*
 * Installs the built project once into a temporary prefix and checks the result there. The tests
 * look for the expected files, compare the desktop entry with the prefix, and run the validators
 * and the MIME database tool on what was installed. All of them depend on initTestCase having
 * filled the prefix; a missing external tool leads to a skip.
 */
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// What the install target puts into a prefix, checked with the desktop's own tools.
class DesktopIntegrationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void filesAreInstalled_data();
    void filesAreInstalled();
    void desktopEntry();
    void toolsAccept_data();
    void toolsAccept();
    void mimeTypeMatchesTheExactExtension();

private:
    static int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);
    QString installed(const QString& relative) const { return m_prefix.filePath(relative); }
    // Deleted with everything installed in it when the test object goes.
    QTemporaryDir m_prefix;
};

// Gives the exit code, or -1 for a program that did not start, crashed or ran longer than 60
// seconds. waitForFinished returns false for a failed start as well, so one check covers it;
// output stays untouched then.
int DesktopIntegrationTest::run(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    // Error output goes into the same buffer, so that failure messages show it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void DesktopIntegrationTest::initTestCase()
{
    QByteArray output;
    // Needs both variables in the environment. If the install fails, the other tests do not run,
    // as they would look into an empty prefix.
    const int code = run(qEnvironmentVariable("ORVALE_CMAKE_COMMAND"),
                         {QStringLiteral("--install"), qEnvironmentVariable("ORVALE_BINARY_DIR"),
                          QStringLiteral("--prefix"), m_prefix.path()},
                         &output);
    QVERIFY2(code == 0, output.constData());
}

void DesktopIntegrationTest::filesAreInstalled_data()
{
    QTest::addColumn<QString>("path");
    for (const char* path :
         {"bin/orvale", "share/applications/org.orvale.Orvale.desktop",
          "share/mime/packages/org.orvale.Orvale.xml", "share/metainfo/org.orvale.Orvale.metainfo.xml",
          "share/icons/hicolor/scalable/apps/org.orvale.Orvale.svg", "share/doc/orvale/help.html"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void DesktopIntegrationTest::filesAreInstalled()
{
    QFETCH(QString, path);
    QVERIFY(QFileInfo(installed(path)).isFile());
}

void DesktopIntegrationTest::desktopEntry()
{
    QSettings entry(installed(QStringLiteral("share/applications/org.orvale.Orvale.desktop")),
                    QSettings::IniFormat);
    const QString binary = installed(QStringLiteral("bin/orvale"));
    // The entry must name the binary in this very prefix, not the one set when the build was
    // configured: for /tmp/p it reads /tmp/p/bin/orvale %U.
    QCOMPARE(entry.value(QStringLiteral("Desktop Entry/Exec")).toString(), binary + QStringLiteral(" %U"));
    QFile file(installed(QStringLiteral("share/applications/org.orvale.Orvale.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The line end is part of the text looked for, so another type added at the end would fail the
    // test.
    QVERIFY(text.contains("MimeType=x-scheme-handler/orvale;application/x-orvale;\n"));
    QVERIFY(text.contains("[Desktop Action read-clipboard]\n"));
    QVERIFY(text.contains("Exec=" + binary.toUtf8() + " --read-clipboard\n"));
}

void DesktopIntegrationTest::toolsAccept_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("desktop-file-validate")
        << QStringLiteral("desktop-file-validate")
        << QStringList{installed(QStringLiteral("share/applications/org.orvale.Orvale.desktop"))};
    QTest::newRow("appstreamcli") << QStringLiteral("appstreamcli")
                                  << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                 installed(QStringLiteral(
                                                     "share/metainfo/org.orvale.Orvale.metainfo.xml"))};
}

void DesktopIntegrationTest::toolsAccept()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        QSKIP("The validator is not installed");
    QByteArray output;
    QVERIFY2(run(program, arguments, &output) == 0, output.constData());
    // A zero exit code is not enough; a tool that prints an error and still exits with 0 fails as
    // well.
    QVERIFY2(!output.contains("error"), output.constData());
}

void DesktopIntegrationTest::mimeTypeMatchesTheExactExtension()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (program.isEmpty())
        QSKIP("shared-mime-info is not installed");
    // Compiles the installed XML package and writes globs2 into the same folder.
    QVERIFY(run(program, {installed(QStringLiteral("share/mime"))}) == 0);
    QFile globs(installed(QStringLiteral("share/mime/globs2")));
    QVERIFY(globs.open(QIODevice::ReadOnly));
    // A line holds weight, type, pattern and flags, such as 50:application/x-orvale:*.orvale:cs.
    // The text starts at the colon after the weight, which is left open; cs makes the pattern
    // case-sensitive.
    QVERIFY(globs.readAll().contains(":application/x-orvale:*.orvale:cs"));
}

QTEST_GUILESS_MAIN(DesktopIntegrationTest)
#include "tst_desktopintegration.moc"
