#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Writes small zip archives for the tests: stored or deflated entries, any names,
// symbolic-link entries and large runs of zeros that pack into a few bytes.
class ZipWriter {
public:
    void addFile(const QString& name, const QByteArray& data);
    void addDeflated(const QString& name, const QByteArray& data);
    // `size` zero bytes, deflated without holding them in memory; the archive may declare
    // another size, as a hostile one does.
    void addZeros(const QString& name, qint64 size, std::optional<qint64> declaredSize = std::nullopt);
    // A link entry whose content is its target, as zip tools store links.
    void addSymlink(const QString& name, const QString& target);
    void addDirectory(const QString& name);

    QByteArray bytes() const;
    bool writeTo(const QString& path) const;

private:
    struct Entry {
        QByteArray name;
        QByteArray packed;
        quint32 crc = 0;
        quint64 size = 0;
        quint16 method = 0;
        quint32 mode = 0100644;
    };
    void addPacked(Entry entry);
    QList<Entry> m_entries;
};
