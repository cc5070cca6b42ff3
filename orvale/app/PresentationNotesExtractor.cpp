#include "orvale/app/PresentationNotesExtractor.h"

#include "orvale/app/PPTXNoteXMLParser.h"
#include "orvale/core/TextRules.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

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
        // unzip writes no file here; should it ever, a bomb entry kills it (SIGXFSZ).
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = PresentationNotesExtractor::maxFileBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    return &process;
}

// Runs unzip and hands every piece of its standard output to `take`, which may stop it with
// the error to report. Empty on success.
std::optional<Error> runUnzip(QProcess& process, const QDeadlineTimer& deadline, int& exitCode,
                              const std::function<std::optional<Error>(const QByteArray& piece)>& take)
{
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished();
    };
    process.start();
    if (!process.waitForStarted())
        return Error::system(process.errorString());
    for (;;) {
        if (std::optional<Error> error = take(process.readAllStandardOutput())) {
            stop();
            return error;
        }
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            stop();
            return Error::extractionFailed(unzipFailed);
        }
        process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return Error::extractionFailed(unzipFailed);
    exitCode = process.exitCode();
    return std::nullopt;
}

// Reads what unzip writes, at most `limit` bytes: unzip is stopped as soon as it writes more,
// whatever sizes the archive declares.
std::optional<Error> readUnzipOutput(QProcess& process, qint64 limit, const QDeadlineTimer& deadline,
                                     QByteArray& output, int& exitCode)
{
    return runUnzip(process, deadline, exitCode,
                    [&output, limit](const QByteArray& piece) -> std::optional<Error> {
                        output += piece;
                        if (output.size() > limit)
                            return Error::extractionFailed(unzipFailed);
                        return std::nullopt;
                    });
}

// A notes slide as the archive's directory lists it.
struct ListedSlide {
    QString name;
    qint64 declaredBytes = 0;
};

// The notes slides in the archive, in archive order, or the error to report. Only plain names
// are kept: they reach unzip again as patterns, so none may hold a wildcard. The listing is
// read as it comes, so that a deck past a cap is refused at once.
std::variant<QList<ListedSlide>, Error> listNotesSlides(const QString& workDir,
                                                        const QDeadlineTimer& deadline)
{
    // Permissions, version, system, size, type, method, date, time, then the name.
    static const QRegularExpression entryLine(
        QStringLiteral("^\\S+\\s+\\S+\\s+\\S+\\s+(\\d+)\\s+\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s(.*)$"));
    static const QRegularExpression slideName(
        QStringLiteral("^ppt/notesSlides/notesSlide[A-Za-z0-9_.-]*\\.xml$"));
    constexpr qint64 maxLineBytes = 4096;
    QList<ListedSlide> slides;
    QByteArray pending;
    qint64 entries = 0;
    qint64 declaredTotal = 0;
    const auto takeLine = [&](const QByteArray& line) -> std::optional<Error> {
        const QRegularExpressionMatch match = entryLine.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            return std::nullopt;
        if (++entries > PresentationNotesExtractor::maxNotesEntries)
            return Error::extractionFailed(unzipFailed);
        const QString name = match.captured(2);
        if (!slideName.match(name).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 size = match.captured(1).toLongLong(&ok);
        declaredTotal += size;
        if (!ok)
            return Error::extractionFailed(unzipFailed);
        if (size > PresentationNotesExtractor::maxFileBytes ||
            declaredTotal > PresentationNotesExtractor::maxExtractedBytes)
            return Error::system(QStringLiteral("The presentation's notes are larger than %1 MB.")
                                     .arg(PresentationNotesExtractor::maxExtractedBytes / (1024 * 1024)));
        if (slides.size() >= PresentationNotesExtractor::maxNotesSlides)
            return Error::system(
                QStringLiteral("The presentation has more than %1 notes slides.")
                    .arg(QLocale(QLocale::English).toString(PresentationNotesExtractor::maxNotesSlides)));
        slides.append({.name = name, .declaredBytes = size});
        return std::nullopt;
    };
    QProcess process;
    configureUnzip(process, workDir, {QStringLiteral("-Z"), sourceName, notesPattern});
    int exitCode = 0;
    std::optional<Error> error =
        runUnzip(process, deadline, exitCode, [&](const QByteArray& piece) -> std::optional<Error> {
            pending += piece;
            qsizetype start = 0;
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
                if (std::optional<Error> refused = takeLine(pending.mid(start, end - start)))
                    return refused;
                start = end + 1;
            }
            pending.remove(0, start);
            if (pending.size() > maxLineBytes)
                return Error::extractionFailed(unzipFailed);
            return std::nullopt;
        });
    if (!error && !pending.isEmpty())
        error = takeLine(pending);
    if (error)
        return *error;
    if (exitCode == unzipNoMatch)
        return Error::noNotesFound();
    if (exitCode != 0)
        return Error::extractionFailed(unzipFailed);
    return slides;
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

    // The notes slides are read through a pipe, so nothing of the archive is written to disk
    // and what it unpacks to is counted as it comes. A link entry gives its target's name,
    // never the target.
    const QDeadlineTimer deadline(unzipTimeoutMs);
    auto listed = listNotesSlides(root, deadline);
    if (const Error* error = std::get_if<Error>(&listed))
        return *error;
    const QList<ListedSlide> slides = std::get<QList<ListedSlide>>(std::move(listed));
    if (slides.isEmpty())
        return ExtractionError::noNotesFound();

    // One unzip writes every slide in archive order. It may write exactly what the directory
    // declares and no more: an archive whose entries unpack to more than they claim is stopped
    // at the claim.
    QStringList names;
    QSet<QString> named;
    qint64 declaredTotal = 0;
    for (const ListedSlide& slide : slides) {
        if (!named.contains(slide.name)) {
            named.insert(slide.name);
            names.append(slide.name);
        }
        declaredTotal += slide.declaredBytes;
    }
    QProcess unzip;
    configureUnzip(unzip, root, QStringList{QStringLiteral("-p"), sourceName} + names);
    QByteArray output;
    int exitCode = 0;
    if (auto error = readUnzipOutput(unzip, declaredTotal, deadline, output, exitCode))
        return *error;
    if (exitCode != 0 || output.size() != declaredTotal)
        return ExtractionError::extractionFailed(unzipFailed);

    struct Slide {
        qint64 number;
        QByteArray xml;
    };
    std::vector<Slide> parts;
    qint64 offset = 0;
    for (const ListedSlide& slide : slides) {
        parts.push_back({.number = slideNumber(slide.name.section(QLatin1Char('/'), -1)),
                         .xml = output.mid(offset, slide.declaredBytes)});
        offset += slide.declaredBytes;
    }
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Slide& a, const Slide& b) { return a.number < b.number; });

    QStringList notes;
    for (const Slide& part : parts) {
        PPTXNoteXMLParser parser(part.xml);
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
