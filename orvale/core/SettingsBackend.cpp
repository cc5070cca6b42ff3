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

namespace {

enum class FileState { missing, regular, unusable };

// Opened without blocking, so a FIFO or a device in the file's place cannot hold up the start.
FileState inspect(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? FileState::missing : FileState::unusable;
    struct stat info {};
    const bool regular =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= QSettingsBackend::maxFileBytes;
    ::close(fd);
    return regular ? FileState::regular : FileState::unusable;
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
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return iniString(value.toString());
    }
}

QByteArray iniFile(const QMap<QString, QVariant>& values)
{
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
    case FileState::regular: {
        const QSettings file(m_path, QSettings::IniFormat);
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
    m_values.insert(key, value);
    if (!m_refusal.isEmpty()) {
        storeFailed(m_refusal);
        return;
    }
    // Written at once: there is no save step, and quitting needs no flush.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        storeFailed(QStringLiteral("The folder of %1 can't be created.").arg(m_path));
        return;
    }
    if (const std::optional<QString> failure = AtomicFileWriter::write(m_path, iniFile(m_values)))
        storeFailed(*failure);
}

void QSettingsBackend::setStoreFailureHandler(std::function<void(const QString& description)> handler)
{
    m_onFailure = std::move(handler);
    if (m_failure)
        storeFailed(*m_failure);
}

void QSettingsBackend::storeFailed(const QString& description)
{
    m_failure = description;
    if (m_failureTold || !m_onFailure)
        return;
    m_failureTold = true;
    m_onFailure(description);
}
