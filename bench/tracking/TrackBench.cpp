// Runs the production recogniser on a recorded reading, faster than real time: file capture,
// PocketSphinx and the matcher, fed in 100 ms steps of a fake clock, and compares the read
// position with the reading's word times every step.
#include "orvale/core/NotchSettings.h"
#include "orvale/core/SettingsBackend.h"
#include "orvale/core/TextRules.h"
#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/platform/audio/WavFile.h"
#include "orvale/platform/speech/PocketSphinxEngine.h"
#include "orvale/speech/ManualScheduler.h"
#include "orvale/speech/SpeechMatcher.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Times are in seconds of the reading, and start and end belong to the last reading of the word. A
// negative value means the word has no time in the truth file, so code that uses a time tests its
// sign first. For a word read once, firstEnd equals end.
struct WordTime {
    double start = -1;
    double end = -1;
    // The end of the first reading of a word read more than once.
    double firstEnd = -1;
};

// Interpolates linearly between the two nearest ranks. The vector is taken by value because it is
// sorted here. For 0.1, 0.2, 0.3, 0.4 and p = 0.9, at is 2.7, so the result is 0.3 + 0.1 * 0.7 =
// 0.37. p must lie between 0 and 1.
double percentile(std::vector<double> v, double p)
{
    // Without this, size() - 1 would wrap round to a huge index. The callers print the NaN, and in
    // the JSON it becomes null.
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const size_t lo = size_t(std::floor(at)), hi = size_t(std::ceil(at));
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

} // namespace

// Loads the script, audio and optional truth and events, sets up the recogniser, feeds it the
// audio step by step while sampling its position, then works out the figures from the samples.
// Exit code 2 means an input could not be read or does not fit the script, 3 that recognition did
// not start. A run that fails to reach the end still returns 0 and says so in the result.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions(
        {{"script", "Script text file.", "file"},
         {"audio", "Reading as WAV.", "file"},
         {"truth", "Start and end time of each script word.", "file"},
         {"name", "Name of the run in the output.", "name"},
         {"matcher", "original or resynchronising (default).", "rules", "resynchronising"},
         {"events", "Skips, re-reads and gaps of the reading (see orvale-render-reading).", "file"},
         {"trace", "Write the page, task starts and partial results here.", "file"},
         {"discount", "Page model discount to try (tuning only).", "d"},
         {"sentence-starts", "Utterances may begin at sentences (tuning only).", "0|1"},
         {"vad-postspeech", "Silence frames that end an utterance (tuning only).", "n"},
         {"language-weight", "Decoder language weight to try (tuning only).", "w"},
         {"noise-floor", "Noise floor in dBFS to try (tuning only).", "dB"},
         {"beam", "Search beam to try (tuning only).", "b"},
         {"backpointer-table", "Back-pointer table size to try (tuning only).", "n"},
         {"top-gaussians", "Gaussians scored per mixture to try (tuning only).", "n"},
         {"phone-lookahead", "Phone lookahead frames to try (tuning only).", "n"},
         {"noise-suppression", "Noise suppression in dB to try, 0 for none (tuning only).", "db"},
         {"show-deviations", "List the moments the position is more than two words off."},
         {"show-lags", "List the words passed more than half a second after they end."}});
    parser.process(app);

    QFile scriptFile(parser.value("script"));
    if (!scriptFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read the script\n");
        return 2;
    }
    const QString script = QString::fromUtf8(scriptFile.readAll());
    const auto wav = readWavFile(parser.value("audio"));
    if (!wav) {
        std::fprintf(stderr, "cannot read the audio\n");
        return 2;
    }
    auto audio = std::make_shared<WavAudio>(*wav);
    const QStringList words = splitTextIntoWords(script);
    // The recogniser reports its position as a count of graphemes, so the offsets are what turns
    // that count into a number of words.
    const QVector<qint64> offsets = wordOffsets(words);
    std::vector<WordTime> truth(words.size());
    const bool haveTruth = parser.isSet("truth");
    if (haveTruth) {
        QFile truthFile(parser.value("truth"));
        if (!truthFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read the truth\n");
            return 2;
        }
        const QStringList lines = QString::fromUtf8(truthFile.readAll()).split('\n', Qt::SkipEmptyParts);
        // Line i of the truth belongs to word i of the script. A different count means the truth
        // was made from another text, and the times would be given to the wrong words.
        if (lines.size() != words.size()) {
            std::fprintf(stderr, "the truth has %d words, the script %d\n", int(lines.size()),
                         int(words.size()));
            return 2;
        }
        // A line is "start end word", with the first reading's start and end added if the word was
        // read again. From "12.000 12.400 the 8.000 8.300", end is 12.4 and firstEnd is 8.3. A
        // line that begins with "-" leaves the word at -1, not read.
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(' ');
            if (f[0] != QLatin1String("-"))
                truth[i] = {.start = f[0].toDouble(),
                            .end = f[1].toDouble(),
                            .firstEnd = f.size() >= 5 ? f[4].toDouble() : f[1].toDouble()};
        }
    }

    // A skip or the end of a gap: the reader's first words at a new place, and the time they begin.
    // The share within two words leaves out the 5 s after one, a gap and a re-read.
    struct Interval {
        double from = 0;
        double to = 0;
    };
    // These three lists serve different figures: newPlaces the recovery time, excluded the mean
    // error and the share within two words, gaps the lags.
    std::vector<double> newPlaces;
    std::vector<Interval> excluded;
    std::vector<Interval> gaps;
    const double settleSeconds = 5.0;
    if (parser.isSet("events")) {
        QFile eventsFile(parser.value("events"));
        if (!eventsFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read the events\n");
            return 2;
        }
        for (const QString& line : QString::fromUtf8(eventsFile.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(' ');
            // A skip has a single time, the moment the reader lands. A skip at 20.0 leaves out
            // 20.0 to 25.0.
            if (f[0] == QLatin1String("skip")) {
                newPlaces.push_back(f[1].toDouble());
                excluded.push_back({f[1].toDouble(), f[1].toDouble() + settleSeconds});
            } else if (f.size() >= 3) {
                // Only a gap adds a new place here, at its end, where sound returns. A re-read is
                // left out of the averages but has no recovery time.
                if (f[0] == QLatin1String("gap")) {
                    newPlaces.push_back(f[2].toDouble());
                    gaps.push_back({f[1].toDouble(), f[2].toDouble()});
                }
                // The settling time is added to the end of the event: "back 30.000 42.500" leaves
                // out 30.0 to 47.5.
                excluded.push_back({f[1].toDouble(), f[2].toDouble() + settleSeconds});
            }
        }
    }
    auto isExcluded = [&](double t) {
        return std::any_of(excluded.begin(), excluded.end(),
                           [t](const Interval& e) { return t >= e.from && t <= e.to; });
    };

    // The settings live in a temporary folder, so a run neither reads nor changes the user's own.
    // It is declared before the settings so that it is removed after they are destroyed.
    QTemporaryDir dir;
    NotchSettings settings(std::make_unique<QSettingsBackend>(dir.filePath("settings.ini")));
    settings.setSpeechLocale(QStringLiteral("en_US"));
    // With this pacing the feeding loop below decides when audio moves on, by calling pump().
    auto files = std::make_shared<FileAudioBackend>(audio, FileAudioPacing::lockstep);
    PageLanguageModelRecipe recipe;
    // Each tuning option replaces a value only when it is given. A run without them measures the
    // recipe's defaults and the values of DecoderSettings::page().
    if (parser.isSet("discount"))
        recipe.discount = parser.value("discount").toDouble();
    if (parser.isSet("sentence-starts"))
        recipe.sentenceStarts = parser.value("sentence-starts") == QLatin1String("1");
    DecoderSettings decoder = DecoderSettings::page();
    if (parser.isSet("language-weight"))
        decoder.languageWeight = parser.value("language-weight").toDouble();
    if (parser.isSet("vad-postspeech"))
        decoder.vadPostSpeech = parser.value("vad-postspeech").toInt();
    if (parser.isSet("noise-floor"))
        decoder.noiseFloorDbfs = parser.value("noise-floor").toDouble();
    if (parser.isSet("beam"))
        decoder.beam = parser.value("beam").toDouble();
    if (parser.isSet("backpointer-table"))
        decoder.backpointerTableSize = parser.value("backpointer-table").toInt();
    if (parser.isSet("top-gaussians"))
        decoder.topGaussians = parser.value("top-gaussians").toInt();
    if (parser.isSet("noise-suppression"))
        decoder.noiseSuppressionDb = parser.value("noise-suppression").toInt();
    if (parser.isSet("phone-lookahead"))
        decoder.phoneLookaheadFrames = parser.value("phone-lookahead").toInt();
    auto speech = std::make_shared<PocketSphinxBackend>(
        QStringLiteral("bench"), PocketSphinxBackend::defaultModelRoot(), recipe, decoder);
    auto clock = std::make_shared<ManualScheduler>();
    // Any value other than "original" selects the resynchronising rules, including a misspelt one,
    // while the output repeats the text as given.
    const MatcherRules rules = parser.value("matcher") == QLatin1String("original")
                                   ? MatcherRules::original
                                   : MatcherRules::resynchronising;
    SpeechRecognizer recognizer(settings, {speech, files, clock, rules});

    // The handlers below capture this by reference. The loop raises it before it feeds a step's
    // audio, so whatever they record carries the time of the step's end.
    double t = 0; // seconds of the reading fed so far
    QFile traceFile;
    QTextStream trace;
    if (parser.isSet("trace")) {
        traceFile.setFileName(parser.value("trace"));
        // If the file cannot be opened, the stream keeps no device, the trace.device() tests fail
        // and the run goes on without a trace.
        if (traceFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            trace.setDevice(&traceFile);
    }
    // The handlers are connected before start(), so that signals sent while it runs are not lost.
    QObject::connect(&recognizer, &SpeechRecognizer::recognitionTaskStarted, &recognizer, [&]() {
        if (trace.device())
            trace << "task " << QString::number(t, 'f', 1) << '\n';
    });
    // The moment the recogniser first hears a phrase of the reading right: three spoken words in a
    // row that are three script words in a row, all said by then (or being said).
    double firstHeard = -1;
    int firstHeardWord = -1; // the script word the phrase begins with
    // Keeps one key for each script word, even an empty one, so that an index here is also an
    // index into words and truth. Heard words with an empty key are dropped, so an empty script
    // key matches nothing.
    QStringList scriptKeys;
    for (const QString& w : words)
        scriptKeys.append(matchKey(w).toLower());
    // Returns one more than the index of the furthest word begun by then, not a tally: if words 0,
    // 1 and 5 have begun, it returns 6. Being dated by start, it includes the word being said.
    auto saidBy = [&](double time) {
        int n = 0;
        for (int i = 0; i < words.size(); ++i)
            if (truth[i].start >= 0 && truth[i].start <= time)
                n = i + 1;
        return n;
    };
    // Returns the script index of the first matching phrase, or -1. The search stops at the words
    // already begun, so that three common words which also occur further down the page do not
    // count as heard. With said = 10, the last phrase tried is words 7 to 9.
    auto heardRight = [&](const QString& spoken) {
        QStringList keys;
        for (const QString& w : spoken.toLower().split(' ', Qt::SkipEmptyParts))
            if (!matchKey(w).isEmpty())
                keys.append(matchKey(w));
        const int said = saidBy(t);
        for (int k = 0; k + 3 <= keys.size(); ++k)
            for (int i = 0; i + 3 <= said; ++i)
                if (scriptKeys[i] == keys[k] && scriptKeys[i + 1] == keys[k + 1] &&
                    scriptKeys[i + 2] == keys[k + 2])
                    return i;
        return -1;
    };
    QObject::connect(&recognizer, &SpeechRecognizer::lastSpokenTextChanged, &recognizer, [&]() {
        if (trace.device())
            trace << "partial " << QString::number(t, 'f', 1) << ' ' << recognizer.lastSpokenText() << '\n';
        // Looks only until the first hit, after which both values stay fixed. Without the truth
        // nothing is known to have been said, so no search is made.
        if (firstHeard < 0 && haveTruth) {
            firstHeardWord = heardRight(recognizer.lastSpokenText());
            if (firstHeardWord >= 0)
                firstHeard = t;
        }
    });

    recognizer.start(script);
    if (trace.device())
        trace << "page " << recognizer.sourceText() << '\n';
    // Listening may begin only after events have been processed, so the event loop is run here by
    // hand, for 10 s of real time at most. The fake clock does not move meanwhile.
    QElapsedTimer waitStart;
    waitStart.start();
    while (!recognizer.isListening() && waitStart.elapsed() < 10000)
        QCoreApplication::processEvents();
    // The backend must be idle before any audio is fed and before the wall timer starts, so that
    // its setup does not count towards the real-time factor.
    if (!recognizer.isListening() || !speech->waitUntilIdle(20000)) {
        std::fprintf(stderr, "recognition did not start\n");
        return 3;
    }

    // Counted in the recogniser's own text, the one its position refers to, rather than in the
    // script as read from the file.
    const qint64 total = graphemeCount(recognizer.sourceText());
    const double rate = audio->sampleRate;
    const double step = 0.1;
    // Steps go on for up to this many seconds after the audio ends, so that the last words can
    // still be recognised and passed.
    const double tail = 3.0;
    QElapsedTimer wall;
    wall.start();
    struct Sample {
        double t;
        qint64 count;
    };
    std::vector<Sample> samples;
    // The order within a step matters: move the time, feed the audio up to it, let the decoder
    // finish, deliver its results, move the fake clock, and only then read the position. A sample
    // taken earlier would miss what the step's audio brought about.
    while (t < audio->duration() + tail) {
        t += step;
        // Asked for again in each step and tested for null, so that no pointer is kept to a
        // capture the recogniser may have ended or replaced.
        FileAudioCapture* capture = files->current();
        if (capture) {
            // A buffer is fed only if it ends by t, so the recogniser never gets sound from later
            // than the sample's time. At 16000 frames a second and t = 0.5, the last frame allowed
            // is 8000, and a buffer reaching beyond it waits for a later step.
            while (capture->isRunning() &&
                   double(capture->position() + SpeechRecognizer::tapFrames) / rate <= t)
                capture->pump(1);
        }
        // Waiting here ties results to the time of the audio and not to the speed of the machine.
        // Otherwise a slow decoder would show up as lag.
        speech->waitUntilIdle(20000);
        QCoreApplication::sendPostedEvents();
        clock->advance(step);
        samples.push_back({t, recognizer.recognizedCharCount()});
        // Finishing the page early does not end the run while audio remains, so that each step of
        // the reading gets a sample.
        if (t > audio->duration() && recognizer.recognizedCharCount() >= total)
            break;
    }
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    // Decoding 60 s of audio in 12 s gives 0.2. The tail is not counted as audio, and the lower
    // bound avoids a division by zero for an empty recording.
    const double rtf = elapsed / std::max(1e-9, std::min(t, audio->duration()));
    const bool done = recognizer.recognizedCharCount() >= total;

    // Counts a word only once its last grapheme is covered. If the words end at 3, 7 and 11, a
    // count of 9 gives 2.
    auto wordsRead = [&](qint64 count) {
        int n = 0;
        for (int i = 0; i < words.size(); ++i)
            if (offsets[i] + graphemeCount(words[i]) <= count)
                n = i + 1;
        return n;
    };
    // How many words had been said by then, dated by their last reading or (with &WordTime::firstEnd)
    // their first.
    auto wordsSaid = [&](double time, double WordTime::*reading) {
        // As with the page position, words left out before the furthest one said are included, so
        // the result can be compared with wordsRead().
        int n = 0;
        for (int i = 0; i < words.size(); ++i)
            if (truth[i].*reading >= 0 && truth[i].*reading <= time)
                n = i + 1;
        return n;
    };
    // Where the reader is: after the word whose reading ended last, so that a word read twice counts
    // from its first reading and a reader who goes back is placed where they went back to.
    std::vector<std::pair<double, int>> readings; // end, words up to and including the word
    for (int i = 0; i < words.size(); ++i) {
        if (truth[i].end < 0)
            continue;
        // A word read at 8.3 and again at 12.4 gets two entries with the same word number. The
        // second is what moves the reader back after later words have been said.
        readings.emplace_back(truth[i].firstEnd, i + 1);
        if (truth[i].firstEnd != truth[i].end)
            readings.emplace_back(truth[i].end, i + 1);
    }
    std::sort(readings.begin(), readings.end());
    auto wordsSpoken = [&](double time) {
        // INT_MAX sorts after any word number, so a reading that ends exactly at this time is
        // included. With readings (1.0, 1), (1.4, 2) and (3.0, 1), the reader is at 2 at 2.0 s and
        // back at 1 at 3.0 s. Before the first word ends the result is 0.
        const auto after = std::upper_bound(readings.begin(), readings.end(), std::make_pair(time, INT_MAX));
        return after == readings.begin() ? 0 : std::prev(after)->second;
    };
    // Overshoot is dated by a word's first reading: a reader who goes back over a phrase has
    // still said its words once, and a position left there is not ahead of them.
    auto wordsFirstSpoken = [&](double time) { return wordsSaid(time, &WordTime::firstEnd); };

    QJsonObject result;
    result["name"] = parser.isSet("name") ? parser.value("name") : parser.value("audio");
    result["matcher"] = parser.value("matcher");
    result["done"] = done;
    result["rtf"] = rtf;
    result["audioSeconds"] = audio->duration();
    std::printf("%s (%s matcher)\n", qPrintable(result["name"].toString()),
                qPrintable(parser.value("matcher")));
    std::printf("  reached the end:        %s\n", done ? "yes" : "no");
    if (haveTruth) {
        double errorSum = 0;
        int within = 0, counted = 0, overshoot = 0, overshootLast = 0;
        for (const Sample& s : samples) {
            // In the tail the reader has finished, and counting those steps would dilute the
            // averages.
            if (s.t > audio->duration())
                break;
            // Positive when the position is ahead of the reader, negative when it is behind.
            const int diff = wordsRead(s.count) - wordsSpoken(s.t);
            // Both overshoots are taken before the exclusion test, so they cover the moments
            // around skips, gaps and re-reads too. If the position stays at 14 while the reader
            // goes back to 5, the one by last readings is 9 and the one by first readings 0.
            overshootLast = std::max(overshootLast, diff);
            overshoot = std::max(overshoot, wordsRead(s.count) - wordsFirstSpoken(s.t));
            if (parser.isSet("show-deviations") && wordsRead(s.count) - wordsFirstSpoken(s.t) > 3)
                std::printf("  at %.1f s: read %d words, first said %d\n", s.t, wordsRead(s.count),
                            wordsFirstSpoken(s.t));
            if (isExcluded(s.t))
                continue;
            errorSum += std::abs(diff);
            within += std::abs(diff) <= 2;
            if (parser.isSet("show-deviations") && std::abs(diff) > 2)
                std::printf("  at %.1f s: read %d words, spoken %d\n", s.t, wordsRead(s.count),
                            wordsSpoken(s.t));
            ++counted;
        }
        std::vector<double> lags;
        int missed = 0;
        for (int i = 0; i < words.size(); ++i) {
            // A word said while the sound was lost was never heard: it has no lag.
            if (truth[i].end < 0 || std::any_of(gaps.begin(), gaps.end(), [&](const Interval& g) {
                    return truth[i].end >= g.from && truth[i].end <= g.to;
                }))
                continue;
            // The grapheme count the position must reach for this word to be passed, by the same
            // rule as in wordsRead().
            const qint64 end = offsets[i] + graphemeCount(words[i]);
            // Takes the first sample that reaches the word, even if the position falls back later.
            // The tail's samples are searched as well, so a word passed after the audio has ended
            // is late but not missed.
            const auto passed =
                std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.count >= end; });
            if (passed == samples.end())
                ++missed;
            else
                lags.push_back(std::max(0.0, passed->t - truth[i].end));
            if (parser.isSet("show-lags") && (passed == samples.end() || passed->t - truth[i].end > 0.5))
                std::printf(
                    "  word %d \"%s\" ends %.2f s, passed %s\n", i, qPrintable(words[i]), truth[i].end,
                    passed == samples.end() ? "never" : qPrintable(QString::number(passed->t, 'f', 1)));
        }
        // How long after the first words at a new place the position is within two words of the reader.
        double recovery = 0;
        // The worst place decides the figure. If the reader lands at 20.0 s, says word 60 first
        // and the position comes to 58 or more at 21.5 s, the recovery is 1.5 s.
        for (double place : newPlaces) {
            // Once the first word there has been said: before that the old place is still right.
            const int before = wordsSpoken(place);
            const auto found = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) {
                return s.t >= place && wordsSpoken(s.t) > before &&
                       std::abs(wordsRead(s.count) - wordsSpoken(s.t)) <= 2;
            });
            // A place that is never found again counts as infinite and so outweighs the others.
            recovery = std::max(recovery, found == samples.end() ? INFINITY : found->t - place);
        }
        if (!newPlaces.empty()) {
            // JSON has no infinity, so -1 stands for a place that was not found again. The printed
            // line shows it as inf.
            result["recoverySeconds"] = std::isfinite(recovery) ? recovery : -1.0;
            std::printf("  found again after:      %.1f s\n", recovery);
        }
        // A stretch the reader left out (two or more script words in a row not read) is marked
        // in part whenever the position stops inside it.
        int skippedMarked = 0;
        for (const Sample& s : samples) {
            const int n = wordsRead(s.count);
            // The position is inside a stretch only if the word before it and the word after it
            // are both unread. At 0 or at the end of the page one of them does not exist, and a
            // stretch passed as a whole is not counted.
            if (n <= 0 || n >= words.size() || truth[n - 1].end >= 0 || truth[n].end >= 0)
                continue;
            // Walks back to the first word of the stretch. If words 10 to 19 were left out and the
            // position is at 13, from becomes 10 and three words are marked.
            int from = n - 1;
            while (from > 0 && truth[from - 1].end < 0)
                --from;
            skippedMarked = std::max(skippedMarked, n - from);
        }
        result["skippedWordsMarked"] = skippedMarked;
        std::printf("  skipped words marked:   %d\n", skippedMarked);
        // How long after the first phrase heard right the position first reaches it.
        const auto moved = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) {
            return s.t >= firstHeard && wordsRead(s.count) > firstHeardWord;
        });
        // If no phrase was heard right, firstHeard is still -1 and the search above matches the
        // very first sample, so both conditions are needed. The figure is then left out of the
        // result.
        if (firstHeard >= 0 && moved != samples.end()) {
            result["firstMoveSeconds"] = std::max(0.0, moved->t - firstHeard);
            std::printf("  first move after:       %.1f s (first phrase heard right at %.1f s)\n",
                        std::max(0.0, moved->t - firstHeard), firstHeard);
        }
        // With no step counted, for example when the excluded times cover the whole reading, both
        // averages are NaN rather than a misleading 0.
        const double meanError = counted ? errorSum / counted : NAN;
        const double share = counted ? double(within) / counted : NAN;
        result["meanErrorWords"] = meanError;
        result["within2Share"] = share;
        result["overshootWords"] = overshoot;
        result["overshootLastReadingWords"] = overshootLast;
        result["lagMedianSeconds"] = percentile(lags, 0.5);
        result["lagP90Seconds"] = percentile(lags, 0.9);
        result["wordsNeverPassed"] = missed;
        std::printf("  mean error:             %.2f words\n", meanError);
        std::printf("  within 2 words:         %.1f %%\n", share * 100);
        std::printf("  largest overshoot:      %d words (%d by last readings)\n", overshoot, overshootLast);
        std::printf("  lag median / p90:       %.2f / %.2f s\n", percentile(lags, 0.5),
                    percentile(lags, 0.9));
        std::printf("  words never passed:     %d\n", missed);
    }
    std::printf("  real-time factor:       %.3f\n", rtf);
    // The whole result goes out last, as one compact line, so a script can take the last line of
    // the output and parse it.
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
