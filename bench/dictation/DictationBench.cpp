// Streams a reading through the production dictation path (file capture, DictationManager,
// PocketSphinx with the general model) and scores the text it dictates: word errors against
// the reading's text, the lag from the end of speech to the final text, and the real-time
// factor. Lockstep pacing feeds 100 ms steps on a stepped clock and accounts for the decoder's
// own processor time as a real-time stream would see it; realtime pacing plays the file at its
// own speed.
#include "orvale/core/NotchSettings.h"
#include "orvale/core/SettingsBackend.h"
#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/platform/audio/WavFile.h"
#include "orvale/platform/speech/PocketSphinxEngine.h"
#include "orvale/speech/DictationManager.h"
#include "orvale/speech/ManualScheduler.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Makes both texts comparable by dropping case and punctuation but keeping apostrophes inside
// words. "'Don't stop,' she said." becomes don't, stop, she, said; a hyphen splits a word in two.
QStringList normalisedWords(const QString& text)
{
    QString lower = text.toLower();
    lower.replace(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}' ]+")), QStringLiteral(" "));
    QStringList words;
    for (QString w : lower.split(u' ', Qt::SkipEmptyParts)) {
        while (w.startsWith(u'\''))
            w.remove(0, 1);
        while (w.endsWith(u'\''))
            w.chop(1);
        // An apostrophe standing alone is empty after the trimming and must not count as a word.
        if (!w.isEmpty())
            words.append(w);
    }
    return words;
}

// Substitutions, insertions and deletions between the word sequences.
int wordEdits(const QStringList& reference, const QStringList& hypothesis)
{
    // One row of the edit distance table is enough. After round i, row[j] holds the fewest edits
    // that turn the first i reference words into the first j dictated ones; at the start that is j
    // insertions.
    std::vector<int> row(size_t(hypothesis.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        // Keeps the value up and to the left, which the loop is about to overwrite.
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= hypothesis.size(); ++j) {
            const int up = row[size_t(j)];
            const int cost = reference[i - 1] == hypothesis[j - 1] ? 0 : 1;
            // In order: a reference word left out, a dictated word too many, and a match or
            // substitution. For "a b c" against "a c" the rows run 0 1 2, 1 0 1, 2 1 1, 3 2 1, and
            // the last value gives one edit.
            row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + cost});
            diagonal = up;
        }
    }
    return row.back();
}

// The end of the last 10 ms window whose level is above about -40 dBFS.
double endOfSpeech(const WavAudio& audio)
{
    // 160 frames at 16 kHz. A rest at the end of the file shorter than one window is not looked
    // at.
    const qint64 window = qint64(audio.sampleRate / 100);
    const qint64 frames = qint64(audio.samples.size()) / audio.channelCount;
    double last = 0;
    for (qint64 start = 0; start + window <= frames; start += window) {
        double sum = 0;
        for (qint64 i = start; i < start + window; ++i) {
            // Reads the first channel of each interleaved frame.
            const float s = audio.samples[size_t(i * audio.channelCount)];
            sum += double(s) * s;
        }
        // A root mean square of 0.01 of full scale is 20 * log10(0.01) = -40 dB. If no window is
        // louder, the result stays 0.
        if (std::sqrt(sum / double(window)) > 0.01)
            last = double(start + window) / audio.sampleRate;
    }
    return last;
}

// User and system time of all threads of the process together, so work on a decoder thread is
// included. Callers use the difference of two readings.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The whole dictation so far, all segments joined, and the second of the reading at which it first
// read that way.
struct Update {
    double time = 0;
    QString text;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // The option defaults come from the dictation settings themselves, so a run without options
    // measures those settings.
    const DecoderSettings defaults = DecoderSettings::dictation();
    parser.addOptions({{"audio", "Reading as WAV.", "file"},
                       {"text", "What the reading says.", "file"},
                       {"name", "Name of the run in the output.", "name"},
                       {"pacing", "lockstep (default) or realtime.", "pacing", "lockstep"},
                       {"fwdflat", "Second pass: yes or no.", "yes|no", defaults.fwdflat ? "yes" : "no"},
                       {"bestpath", "Third pass: yes or no.", "yes|no", defaults.bestpath ? "yes" : "no"},
                       {"lw", "Language weight.", "weight", QString::number(defaults.languageWeight)},
                       {"vad-postspeech", "Silent frames (10 ms) that end an utterance.", "frames",
                        QString::number(defaults.vadPostSpeech)},
                       {"show-text", "Print the dictated text."}});
    parser.process(app);

    QFile textFile(parser.value("text"));
    if (!textFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read the text\n");
        return 2;
    }
    const QStringList reference = normalisedWords(QString::fromUtf8(textFile.readAll()));
    const auto wav = readWavFile(parser.value("audio"));
    if (!wav || wav->sampleRate <= 0 || wav->channelCount < 1) {
        std::fprintf(stderr, "cannot read the audio\n");
        return 2;
    }
    auto audio = std::make_shared<WavAudio>(*wav);
    const double speechEnd = endOfSpeech(*audio);
    // Any other word than realtime, a misspelt one too, gives lockstep.
    const bool realtime = parser.value("pacing") == QLatin1String("realtime");

    DecoderSettings decoder = defaults;
    // Both passes run for exactly "yes"; any other value turns them off.
    decoder.fwdflat = parser.value("fwdflat") == QLatin1String("yes");
    decoder.bestpath = parser.value("bestpath") == QLatin1String("yes");
    decoder.languageWeight = parser.value("lw").toDouble();
    decoder.vadPostSpeech = parser.value("vad-postspeech").toInt();

    // Settings live in a directory that goes away with the run, so the user's own are neither read
    // nor changed.
    QTemporaryDir dir;
    NotchSettings settings(std::make_unique<QSettingsBackend>(dir.filePath("settings.ini")));
    settings.setSpeechLocale(QStringLiteral("en_US"));
    auto files = std::make_shared<FileAudioBackend>(audio, realtime ? FileAudioPacing::realtime
                                                                    : FileAudioPacing::lockstep);
    auto speech = std::make_shared<PocketSphinxBackend>(QStringLiteral("dictation bench"),
                                                        PocketSphinxBackend::defaultModelRoot(),
                                                        PageLanguageModelRecipe{}, decoder);
    // Kept under its own type as well, because the lockstep loop has to advance it. In real time
    // the manager gets a Qt scheduler instead and this clock stands still.
    auto clock = std::make_shared<ManualScheduler>();
    std::shared_ptr<Scheduler> scheduler = clock;
    if (realtime)
        scheduler = std::make_shared<QtScheduler>();
    DictationManager manager(settings, {speech, files, scheduler});

    QElapsedTimer wall;
    double now = 0; // seconds of the reading at which the current report is seen
    QStringList segments;
    std::vector<Update> updates;
    manager.setOnNewSegment([&]() { segments.append(QString()); });
    manager.setOnTextUpdate([&](const QString& text) {
        if (segments.isEmpty())
            segments.append(QString());
        // An update replaces the text of the current segment and does not add to it, so a revised
        // hypothesis leaves no trace of the earlier one.
        segments.last() = text;
        const QString whole = segments.join(u' ');
        // Repeated reports of the same text are skipped, so the last entry tells when the text
        // last changed. The lag is computed from it.
        if (updates.empty() || updates.back().text != whole)
            updates.push_back({realtime ? double(wall.nsecsElapsed()) / 1e9 : now, whole});
    });

    // In real time the file plays from the moment the capture starts, model loading or not.
    wall.start();
    manager.start();
    QElapsedTimer waitStart;
    waitStart.start();
    while (!manager.isRecording() && waitStart.elapsed() < 10000)
        QCoreApplication::processEvents();
    // Lockstep also waits for the speech backend to go idle before the processor time is first
    // read, so start-up work is not charged to the first step.
    if (!manager.isRecording() || (!realtime && !speech->waitUntilIdle(30000))) {
        std::fprintf(stderr, "dictation did not start\n");
        return 3;
    }

    // Three seconds past the end of the audio give late text time to arrive and be recorded.
    const double tail = 3.0;
    const double total = audio->duration() + tail;
    const double cpuBefore = cpuSeconds();
    double busy = 0;
    if (realtime) {
        while (double(wall.nsecsElapsed()) / 1e9 < total)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        busy = cpuSeconds() - cpuBefore;
    } else {
        // A decoder that runs on its own core in real time finishes a step's audio when both the
        // audio has arrived and it has decoded everything before. Its time is the processor time
        // the step took (the main thread only waits meanwhile), so other load on the machine does
        // not count.
        const double step = 0.1;
        const double rate = audio->sampleRate;
        double decoderFree = 0;
        // The added half step absorbs rounding from adding 0.1 again and again, which could
        // otherwise cost the last step.
        for (double t = step; t < total + step / 2; t += step) {
            const double stepStart = cpuSeconds();
            // Feeds the buffers that would be complete by time t. If a buffer were 1024 frames at
            // 16 kHz, the first step of 1600 frames would let one through, and the second, up to
            // 3200, two more. With no current capture the step goes on without audio.
            if (FileAudioCapture* capture = files->current())
                while (capture->isRunning() &&
                       double(capture->position() + DictationManager::tapFrames) / rate <= t)
                    capture->pump(1);
            // The decoding has to be done before the processor time is read, or its cost would
            // fall into a later step.
            speech->waitUntilIdle(60000);
            const double spent = cpuSeconds() - stepStart;
            busy += spent;
            // A slow step delays those after it. If the step at 0.1 s takes 0.25 s, the decoder is
            // free at 0.35; a step at 0.2 s taking 0.02 s then ends at 0.37 and not at 0.22.
            decoderFree = std::max(decoderFree, t) + spent;
            now = decoderFree;
            // Text callbacks that run here stamp their update with now, so it has to be set first.
            // The clock moves on afterwards, so timers that fall due see the results of this step.
            QCoreApplication::sendPostedEvents();
            clock->advance(step);
        }
    }
    manager.stop();

    const QString dictated = segments.join(u' ');
    const QStringList hypothesis = normalisedWords(dictated);
    const int edits = wordEdits(reference, hypothesis);
    // A text without words has no error rate. Qt writes NaN to JSON as null.
    const double wer = reference.isEmpty() ? NAN : double(edits) / double(reference.size());
    const double lastChange = updates.empty() ? NAN : updates.back().time;
    // Text that was final before the speech ended gives a lag of zero, not a negative one.
    const double lag = std::max(0.0, lastChange - speechEnd);
    // Processor time per second of audio: 15 s spent on a 60 s reading give 0.25. Work during the
    // tail is included, its length is not.
    const double rtf = busy / audio->duration();

    QJsonObject result;
    result["name"] = parser.isSet("name") ? parser.value("name") : parser.value("audio");
    result["decoder"] = decoder.key();
    result["pacing"] = realtime ? "realtime" : "lockstep";
    result["words"] = int(reference.size());
    result["wordEdits"] = edits;
    result["wer"] = wer;
    result["lagSeconds"] = lag;
    result["rtf"] = rtf;
    result["segments"] = int(segments.size());
    std::printf("%s (%s, %s)\n", qPrintable(result["name"].toString()), qPrintable(decoder.key()),
                realtime ? "real time" : "lockstep");
    if (parser.isSet("show-text"))
        std::printf("  text:                   %s\n", qPrintable(dictated));
    std::printf("  word error rate:        %.1f %% (%d of %d words)\n", wer * 100, edits,
                int(reference.size()));
    std::printf("  lag to the final text:  %.2f s\n", lag);
    std::printf("  real-time factor:       %.3f\n", rtf);
    std::printf("  segments:               %d\n", int(segments.size()));
    // The last line of output is the result as compact JSON, for programs to read.
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
