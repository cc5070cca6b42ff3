/*
 * Keeps the settings in a map that is filled from an INI file once, at construction, and rewrites
 * the whole file from that map on each write, or once at the end of a batch. QSettings does the
 * reading while the ini functions here do the writing, so their escapes have to be ones QSettings
 * undoes. What inspect finds at the start decides how store behaves later: a refusal blocks it,
 * and a file that is too large is first renamed. Problems go through tell, which holds them until
 * a handler is installed.
 */
#include "orvale/core/SettingsBackend.h"

#include "orvale/core/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Only a regular file is loaded; the other states start with no values. A missing file is created
// by the first store, one too large is set aside then, and an unusable one is left untouched.
enum class FileState { missing, regular, tooLarge, unusable };

// Opened without blocking, so a FIFO or a device in the file's place cannot hold up the start.
FileState inspect(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? FileState::missing : FileState::unusable;
    struct stat info {};
    // Asked of the open descriptor, so type and size belong to the file that was opened. A
    // directory can be opened for reading too and is turned away here.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        return FileState::unusable;
    return info.st_size <= QSettingsBackend::maxFileBytes ? FileState::regular : FileState::tooLarge;
}

bool isPlainKeyCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-' || c == u'.';
}

// A key as QSettings writes it: '/' separates groups, anything unusual is %-escaped.
QByteArray iniKey(const QString& key)
{
    QByteArray out;
    // The key "a b/c" becomes a%20b\c. A percent sign is itself escaped, as %25, so it can't be
    // taken for the start of an escape.
    for (const QChar c : key) {
        if (c == u'/')
            out += '\\';
        else if (isPlainKeyCharacter(c))
            out += char(c.unicode());
        else if (c.unicode() <= 0xFF)
            out += '%' + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(2, '0');
        else
            out += "%U" + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    }
    return out;
}

bool isHexDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A string value, quoted so that commas, spaces and '=' stay text; QSettings reads it back as is.
QByteArray iniString(const QString& text)
{
    QByteArray out = "\"";
    // QSettings reads a leading '@' as the mark of a typed value; "@@" is a plain '@'.
    if (text.startsWith(u'@'))
        out += '@';
    bool afterHexEscape = false;
    for (const char32_t c : text.toUcs4()) {
        // QSettings reads all hex digits that follow \x as one number, so a digit right after such
        // an escape is escaped too: U+0001 and then "a" become \x1\x61, where \x1a would read back
        // as U+001A. The flag stays set for the digit after that.
        if (afterHexEscape && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(uint(c), 16);
            continue;
        }
        afterHexEscape = false;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x" + QByteArray::number(uint(c), 16);
                afterHexEscape = true;
            } else {
                out += QString::fromUcs4(&c, 1).toUtf8();
            }
        }
    }
    return out + '"';
}

QByteArray iniValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString().toLatin1();
    case QMetaType::Double:
        // The shortest digits that read back as the same double, so 0.15 is written as 0.15.
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return iniString(value.toString());
    }
}

QByteArray iniFile(const QMap<QString, QVariant>& values)
{
    // QSettings gives keys of the General section back without a group name, so they match the
    // names they were written under.
    QByteArray out = "[General]\n";
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out += iniKey(it.key()) + '=' + iniValue(it.value()) + '\n';
    return out;
}

} // namespace

QSettingsBackend::QSettingsBackend()
    : QSettingsBackend(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       QStringLiteral("/orvale/orvale.conf"))
{
}

QSettingsBackend::QSettingsBackend(const QString& iniPath) : m_path(iniPath)
{
    switch (inspect(m_path)) {
    case FileState::missing:
        break;
    case FileState::unusable:
        m_refusal = QStringLiteral("%1 isn't a regular file that can be read.").arg(m_path);
        break;
    case FileState::tooLarge:
        m_tooLarge = true;
        break;
    case FileState::regular: {
        const QSettings file(m_path, QSettings::IniFormat);
        // Every key is taken over, also those no setting uses: store writes the file from m_values
        // alone, and a key left out here would be lost.
        for (const QString& key : file.allKeys())
            m_values.insert(key, file.value(key));
        break;
    }
    }
}

QSettingsBackend::~QSettingsBackend() = default;

std::optional<QVariant> QSettingsBackend::read(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void QSettingsBackend::write(const QString& key, const QVariant& value)
{
    // The map is updated first, so read gives the new value even inside a batch or when storing
    // fails.
    m_values.insert(key, value);
    if (m_batchDepth > 0) {
        m_batchWritten = true;
        return;
    }
    store();
}

void QSettingsBackend::beginBatch()
{
    ++m_batchDepth;
}

void QSettingsBackend::endBatch()
{
    // The zero check comes before the decrement, so an endBatch without a beginBatch has no
    // effect. With two batches nested, the inner end takes the depth from 2 to 1 and returns; the
    // outer one stores, if anything was written.
    if (m_batchDepth == 0 || --m_batchDepth > 0 || !m_batchWritten)
        return;
    m_batchWritten = false;
    store();
}

void QSettingsBackend::store()
{
    const auto notStored = [this](const QString& description) {
        tell({.kind = Notice::Kind::notStored, .description = description});
    };
    if (!m_refusal.isEmpty()) {
        notStored(m_refusal);
        return;
    }
    // Written at once: there is no save step, and quitting needs no flush.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        notStored(QStringLiteral("The folder of %1 can't be created.").arg(m_path));
        return;
    }
    // This has to come before the write, which would otherwise put the new settings in the place
    // of the large file. The failure has already been told when it returns false.
    if (m_tooLarge && !setAsideTooLargeFile())
        return;
    if (const std::optional<QString> failure = AtomicFileWriter::write(m_path, iniFile(m_values)))
        notStored(*failure);
}

bool QSettingsBackend::setAsideTooLargeFile()
{
    // Replaces an older copy kept aside: only the newest unreadable file is kept.
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(setAsidePath()).constData()) != 0 &&
        errno != ENOENT) {
        // Kept as the refusal, so later stores stop at their first check instead of trying the
        // rename again.
        m_refusal =
            QStringLiteral("%1 is larger than %2 MB and can't be kept aside as %3: %4")
                .arg(m_path)
                .arg(maxFileBytes / (1024 * 1024))
                .arg(QFileInfo(setAsidePath()).fileName(), QString::fromLocal8Bit(std::strerror(errno)));
        tell({.kind = Notice::Kind::notStored, .description = m_refusal});
        return false;
    }
    // Cleared so that the next store doesn't rename the newly written settings over the copy just
    // set aside.
    m_tooLarge = false;
    tell({.kind = Notice::Kind::setAside,
          .description = QStringLiteral("%1 is larger than %2 MB, too large to be settings, so it was not "
                                        "read. It is kept as %3, and the settings are stored anew.")
                             .arg(m_path)
                             .arg(maxFileBytes / (1024 * 1024))
                             .arg(QFileInfo(setAsidePath()).fileName())});
    return true;
}

void QSettingsBackend::setNoticeHandler(std::function<void(const Notice& notice)> handler)
{
    m_onNotice = std::move(handler);
    for (const Notice& notice : m_notices)
        tell(notice);
}

void QSettingsBackend::tell(const Notice& notice)
{
    // The first notice of each kind is held, so one raised before a handler exists reaches it
    // through setNoticeHandler.
    if (!m_notices.contains(notice.kind))
        m_notices.insert(notice.kind, notice);
    if (m_told.contains(notice.kind) || !m_onNotice)
        return;
    // Marked before the call, so a handler that writes a setting and fails to store it again isn't
    // called anew for the same kind.
    m_told.append(notice.kind);
    m_onNotice(notice);
}
