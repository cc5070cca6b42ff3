/*
 * Moves audio between files and interleaved float samples in memory. Reading loads the whole file
 * and walks its chunks up to the sample data, or treats the file as bare samples when the caller
 * states the rate and channels. Writing makes 16-bit PCM behind a fixed 44-byte header, whatever
 * the format the samples came from. Numbers pass through little-endian conversions, so the result
 * doesn't depend on the host's byte order.
 */
#include "orvale/platform/audio/WavFile.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

// Works at unaligned addresses; the caller must have checked that four bytes are there.
quint32 u32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}
quint16 u16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

} // namespace

std::optional<WavAudio> readWavFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return std::nullopt;
    int format = 0, channels = 0, bits = 0;
    double rate = 0;
    qsizetype pos = 12;
    WavAudio audio;
    bool haveData = false;
    while (pos + 8 <= data.size()) {
        const QByteArray id = data.mid(pos, 4);
        // Held in 64 bits, so stepping past a chunk with a huge stated size can't wrap around.
        const qint64 size = u32(data.constData() + pos + 4);
        const qsizetype body = pos + 8;
        // A chunk may claim more than the file holds, as in a cut-off recording: with 1000 bytes
        // stated and 600 left, 600 are read.
        const qint64 available = std::min<qint64>(size, data.size() - body);
        if (id == "fmt " && available >= 16) {
            format = u16(data.constData() + body);
            channels = u16(data.constData() + body + 2);
            rate = u32(data.constData() + body + 4);
            bits = u16(data.constData() + body + 14);
            // The extensible format keeps the real format code in the first two bytes of its
            // sub-format field, 24 bytes into the chunk.
            if (format == 0xFFFE && available >= 26)
                format = u16(data.constData() + body + 24);
        } else if (id == "data" && channels > 0) {
            const char* p = data.constData() + body;
            // Dividing by 32768 maps the 16-bit range to -1 up to just under 1: 16384 becomes 0.5
            // and -32768 becomes -1.
            if (format == 1 && bits == 16) {
                const qint64 n = available / 2;
                audio.samples.resize(size_t(n));
                for (qint64 i = 0; i < n; ++i)
                    audio.samples[size_t(i)] = float(qint16(u16(p + 2 * i))) / 32768.0f;
            } else if (format == 3 && bits == 32) {
                const qint64 n = available / 4;
                audio.samples.resize(size_t(n));
                for (qint64 i = 0; i < n; ++i) {
                    // The bits go through an integer to get the byte order right, then are copied
                    // unchanged into the float.
                    const quint32 v = u32(p + 4 * i);
                    std::memcpy(&audio.samples[size_t(i)], &v, 4);
                }
            } else {
                return std::nullopt;
            }
            haveData = true;
            break;
        }
        // Chunks are padded to an even length, so one of 5 bytes takes up 6.
        pos = body + size + (size & 1);
    }
    if (!haveData || rate <= 0)
        return std::nullopt;
    audio.sampleRate = rate;
    audio.channelCount = channels;
    // Drops an incomplete last frame: 7 stereo samples make 3 frames, so 6 stay.
    audio.samples.resize(size_t(audio.frameCount() * channels));
    return audio;
}

std::optional<WavAudio> readRawPcm16(const QString& path, double sampleRate, int channels)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || channels <= 0 || sampleRate <= 0)
        return std::nullopt;
    const QByteArray data = file.readAll();
    WavAudio audio;
    audio.sampleRate = sampleRate;
    audio.channelCount = channels;
    // Keeps whole frames only: 11 bytes hold 5 samples, which in stereo leaves 4.
    const qint64 n = data.size() / 2 / channels * channels;
    audio.samples.resize(size_t(n));
    for (qint64 i = 0; i < n; ++i)
        audio.samples[size_t(i)] = float(qint16(u16(data.constData() + 2 * i))) / 32768.0f;
    return audio;
}

bool writeWavFile(const QString& path, const WavAudio& audio)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const quint32 dataBytes = quint32(audio.samples.size() * 2);
    QByteArray header(44, '\0');
    char* h = header.data();
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header adds 36.
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(quint16(audio.channelCount), h + 22);
    qToLittleEndian<quint32>(quint32(audio.sampleRate), h + 24);
    // Bytes per second: 48000 Hz in stereo gives 48000 * 2 * 2 = 192000.
    qToLittleEndian<quint32>(quint32(audio.sampleRate) * 2 * quint32(audio.channelCount), h + 28);
    qToLittleEndian<quint16>(quint16(2 * audio.channelCount), h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    QByteArray body(qsizetype(dataBytes), '\0');
    for (size_t i = 0; i < audio.samples.size(); ++i) {
        // Clamped so louder samples don't wrap to the opposite sign: 1.5 is written as 32767 and
        // -1 as -32767.
        const float v = std::clamp(audio.samples[i], -1.0f, 1.0f);
        qToLittleEndian<qint16>(qint16(std::lround(v * 32767.0f)), body.data() + 2 * i);
    }
    return file.write(header) == header.size() && file.write(body) == body.size();
}
