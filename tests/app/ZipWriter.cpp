/*
 * Collects entries in memory and writes them out as a zip archive. The add methods fill an Entry
 * with packed bytes, checksum and sizes and pass it to addPacked(); bytes() then writes the local
 * headers with their data, the central directory and the end record. Sizes and offsets are 32-bit
 * fields without Zip64, so archives have to stay below 4 GiB.
 */
#include "ZipWriter.h"

#include <QFile>

#include <zlib.h>

namespace {

// Zip numbers are little-endian: 0x1234 becomes the bytes 34 12.
void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

QByteArray deflateRaw(const QByteArray& data)
{
    z_stream stream{};
    // Negative window bits give a raw deflate stream without zlib's header and checksum, as zip
    // entries need it.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives room for the worst case, so a single deflate() call with Z_FINISH
    // completes the stream; the array is cut to the real length afterwards.
    QByteArray out(int(deflateBound(&stream, data.size())), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

void ZipWriter::addPacked(Entry entry)
{
    m_entries.append(std::move(entry));
}

void ZipWriter::addFile(const QString& name, const QByteArray& data)
{
    Entry e;
    e.name = name.toUtf8();
    e.packed = data;
    // The checksum covers the unpacked bytes, for deflated entries too.
    e.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    e.size = quint64(data.size());
    addPacked(e);
}

void ZipWriter::addDeflated(const QString& name, const QByteArray& data)
{
    Entry e;
    e.name = name.toUtf8();
    e.packed = deflateRaw(data);
    e.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    e.size = quint64(data.size());
    e.method = 8;
    addPacked(e);
}

void ZipWriter::addZeros(const QString& name, qint64 size, std::optional<qint64> declaredSize)
{
    const QByteArray chunk(1 << 20, '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray packed;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    qint64 left = size;
    // For 2.5 MiB this feeds 1 MiB, 1 MiB and then 0.5 MiB with Z_FINISH. A size of 0 still makes
    // one pass, which writes the end of the stream.
    do {
        const int n = int(std::min<qint64>(left, chunk.size()));
        left -= n;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(n));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        stream.avail_in = uInt(n);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full buffer may mean more output is waiting, so deflate() is called again until it
        // leaves space.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            packed.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    Entry e;
    e.name = name.toUtf8();
    e.packed = packed;
    e.crc = quint32(crc);
    // Only the header takes the declared size; the checksum and the packed data stay those of the
    // real zeros.
    e.size = quint64(declaredSize.value_or(size));
    e.method = 8;
    addPacked(e);
}

void ZipWriter::addSymlink(const QString& name, const QString& target)
{
    addFile(name, target.toUtf8());
    // Changes the entry addFile() has just appended: the mode's type bits mark a symbolic link.
    m_entries.last().mode = 0120777;
}

void ZipWriter::addDirectory(const QString& name)
{
    // The trailing slash is what marks a directory by name, so it is added when absent.
    addFile(name.endsWith(QLatin1Char('/')) ? name : name + QLatin1Char('/'), {});
    m_entries.last().mode = 040755;
}

QByteArray ZipWriter::bytes() const
{
    QByteArray out;
    QByteArray central;
    for (const Entry& e : m_entries) {
        // Taken before the local header is written, because the central directory has to point at
        // the header's first byte.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800); // UTF-8 names
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, e.crc);
        put32(out, quint32(e.packed.size()));
        put32(out, quint32(e.size));
        put16(out, quint16(e.name.size()));
        put16(out, 0);
        out.append(e.name);
        out.append(e.packed);

        put32(central, 0x02014b50);
        put16(central, 0x031e); // made by Unix, so the mode below counts
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, e.method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, e.crc);
        put32(central, quint32(e.packed.size()));
        put32(central, quint32(e.size));
        put16(central, quint16(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The Unix mode belongs in the upper half: 0100644 is 0x81a4 and gives 0x81a40000.
        put32(central, e.mode << 16);
        put32(central, offset);
        central.append(e.name);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(m_entries.size()));
    put16(out, quint16(m_entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

bool ZipWriter::writeTo(const QString& path) const
{
    QFile file(path);
    // flush() brings out errors of buffered data that write() had accepted.
    return file.open(QIODevice::WriteOnly) && file.write(bytes()) >= 0 && file.flush();
}
