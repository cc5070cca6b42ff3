#include "orvale/app/PresentationNotesExtractor.h"

#include "orvale/app/PPTXNoteXMLParser.h"
#include "orvale/core/TextRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>

namespace {

const QString unzipProgram = QStringLiteral("/usr/bin/unzip");
const QString notesPattern = QStringLiteral("ppt/notesSlides/*");
// The archive is handed to unzip under this name, so its own name is never read as a pattern.
const QString sourceName = QStringLiteral("source.pptx");
const QString unzipFailed = QStringLiteral("Could not unzip PPTX file.");

// unzip's status when no entry matches the pattern: the presentation has no notes slide.
constexpr int unzipNoMatch = 11;

using Error = PresentationNotesExtractor::ExtractionError;

QProcess* configureUnzip(QProcess& process, const QString& workDir, const QStringList& arguments)
{
    process.setProgram(unzipProgram);
    process.setArguments(arguments);
    process.setWorkingDirectory(workDir);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([] {
        // A bomb entry kills unzip (SIGXFSZ) instead of filling the disk.
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = PresentationNotesExtractor::maxFileBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    return &process;
}

// Runs unzip to its end. Empty on a normal exit; otherwise the error to report.
std::optional<Error> runUnzip(QProcess& process, int& exitCode)
{
    process.start();
    if (!process.waitForStarted())
        return Error::system(process.errorString());
    if (!process.waitForFinished(PresentationNotesExtractor::unzipTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return Error::extractionFailed(unzipFailed);
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return Error::extractionFailed(unzipFailed);
    exitCode = process.exitCode();
    return std::nullopt;
}

// What the archive's directory declares for the notes entries: count and unpacked size.
std::optional<Error> checkDeclaredSize(const QString& workDir, bool& hasNotes)
{
    QProcess process;
    configureUnzip(process, workDir, {QStringLiteral("-Zt"), sourceName, notesPattern});
    int exitCode = 0;
    if (auto error = runUnzip(process, exitCode))
        return error;
    if (exitCode == unzipNoMatch) {
        hasNotes = false;
        return std::nullopt;
    }
    if (exitCode != 0)
        return Error::extractionFailed(unzipFailed);
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    static const QRegularExpression totals(QStringLiteral("^(\\d+) files?, (\\d+) bytes uncompressed"));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QRegularExpressionMatch match = totals.match(*it);
        if (!match.hasMatch())
            continue;
        bool countOk = false;
        bool sizeOk = false;
        const qint64 count = match.captured(1).toLongLong(&countOk);
        const qint64 size = match.captured(2).toLongLong(&sizeOk);
        if (!countOk || !sizeOk || count > PresentationNotesExtractor::maxNotesEntries ||
            size > PresentationNotesExtractor::maxExtractedBytes)
            return Error::extractionFailed(unzipFailed);
        hasNotes = count > 0;
        return std::nullopt;
    }
    return Error::extractionFailed(unzipFailed);
}

// A page that holds only a whole number (a slide number), as a signed 64-bit value.
bool isInteger(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return false;
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

bool isInside(const QString& path, const QString& root)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical.startsWith(root + QLatin1Char('/'));
}

} // namespace

Error Error::extractionFailed(const QString& message)
{
    return {Kind::extractionFailed, QStringLiteral("Failed to extract notes: ") + message};
}

Error Error::unsupportedFormat()
{
    return {Kind::unsupportedFormat,
            QStringLiteral("Unsupported file format. Please drop a .pptx or .key file.")};
}

Error Error::noNotesFound()
{
    return {Kind::noNotesFound, QStringLiteral("No presenter notes found in this presentation.")};
}

Error Error::system(const QString& description)
{
    return {Kind::system, description};
}

PresentationNotesExtractor::Result PresentationNotesExtractor::extractNotes(const QString& filePath)
{
    if (QFileInfo(filePath).suffix().toLower() != QLatin1String("pptx"))
        return ExtractionError::unsupportedFormat();
    return extractPPTXNotes(filePath);
}

PresentationNotesExtractor::Result PresentationNotesExtractor::extractPPTXNotes(const QString& filePath)
{
    // Private (0700) and removed with everything in it on every way out; removal follows no link.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/orvale-notes-XXXXXX"));
    if (!temp.isValid())
        return ExtractionError::system(temp.errorString());
    const QString root = QFileInfo(temp.path()).canonicalFilePath();

    if (!QFile::link(QFileInfo(filePath).absoluteFilePath(), root + QLatin1Char('/') + sourceName))
        return ExtractionError::system(QStringLiteral("Could not prepare the presentation for reading."));

    bool hasNotes = true;
    if (auto error = checkDeclaredSize(root, hasNotes))
        return *error;
    if (!hasNotes)
        return ExtractionError::noNotesFound();

    const QString outDir = root + QStringLiteral("/x");
    if (!QDir().mkdir(outDir))
        return ExtractionError::system(QStringLiteral("Could not create a temporary folder."));
    QProcess unzip;
    configureUnzip(
        unzip, root,
        {QStringLiteral("-o"), QStringLiteral("-q"), sourceName, notesPattern, QStringLiteral("-d"), outDir});
    unzip.setStandardOutputFile(QProcess::nullDevice());
    int exitCode = 0;
    if (auto error = runUnzip(unzip, exitCode))
        return *error;
    if (exitCode == unzipNoMatch)
        return ExtractionError::noNotesFound();
    if (exitCode != 0)
        return ExtractionError::extractionFailed(unzipFailed);

    const QString notesPath = outDir + QStringLiteral("/ppt/notesSlides");
    const QFileInfo notesInfo(notesPath);
    if (!notesInfo.exists() || notesInfo.isSymLink() || !notesInfo.isDir())
        return ExtractionError::noNotesFound();

    QDir notesDir(notesPath);
    const QFileInfoList listing = notesDir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QFileInfoList kept;
    for (const QFileInfo& entry : listing) {
        if (entry.suffix() != QLatin1String("xml") ||
            !entry.fileName().startsWith(QLatin1String("notesSlide")))
            continue;
        // Links and anything but a plain file inside the folder are never followed.
        if (entry.isSymLink() || !entry.isFile() || !isInside(entry.filePath(), root))
            continue;
        kept.append(entry);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return slideNumber(a.fileName()) < slideNumber(b.fileName());
    });

    QStringList notes;
    qint64 totalBytes = 0;
    for (const QFileInfo& entry : kept) {
        totalBytes += entry.size();
        if (entry.size() > maxFileBytes || totalBytes > maxExtractedBytes)
            return ExtractionError::extractionFailed(unzipFailed);
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return ExtractionError::system(file.errorString());
        PPTXNoteXMLParser parser(file.read(maxFileBytes));
        if (file.error() != QFileDevice::NoError)
            return ExtractionError::system(file.errorString());
        parser.parse();
        const QString text = trimText(parser.paragraphs().join(QLatin1Char('\n')));
        if (text.isEmpty() || isInteger(text))
            continue;
        notes.append(text);
    }
    if (notes.isEmpty())
        return ExtractionError::noNotesFound();
    return notes;
}

qint64 PresentationNotesExtractor::slideNumber(const QString& fileName)
{
    QString digits;
    for (const QChar c : fileName) {
        if (c.isDigit() || c.category() == QChar::Number_Letter || c.category() == QChar::Number_Other)
            digits.append(c);
    }
    if (digits.isEmpty())
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}
