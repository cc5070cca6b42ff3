// Renders a reading of a script with libespeak-ng and writes the audio and each script word's
// start and end time. The reading may skip a sentence or a run of them, repeat a phrase, go back
// over a paragraph, add an ad-lib sentence or lose its sound for a while, so that the tracking
// benchmark sees a reader who does not follow the page exactly.
#include "orvale/core/TextRules.h"
#include "orvale/platform/audio/WavFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Spoken {
    QString text;
    int scriptIndex = -1; // -1: not in the script
    qsizetype position = 0;
    double start = -1;
    double end = -1;
};

std::vector<short> g_samples;
std::vector<std::pair<int, double>> g_events; // text position (1-based), seconds
int g_rate = 22050;

int onSynth(short* wav, int count, espeak_EVENT* events)
{
    if (wav)
        g_samples.insert(g_samples.end(), wav, wav + count);
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e)
        if (e->type == espeakEVENT_WORD)
            g_events.emplace_back(e->text_position, e->audio_position / 1000.0);
    return 0;
}

bool endsSentence(const QString& word)
{
    return word.endsWith('.') || word.endsWith('!') || word.endsWith('?');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({{"script", "Script text file.", "file"},
                       {"voice", "espeak-ng voice.", "name", "en-us"},
                       {"rate", "Words per minute.", "wpm", "160"},
                       {"skip-sentence", "Leave out this sentence (0-based).", "n"},
                       {"repeat-phrase", "Restart the four words before the middle of this sentence.", "n"},
                       {"adlib-after", "Say --adlib after this sentence.", "n"},
                       {"adlib", "Ad-lib sentence.", "text"},
                       {"skip-from", "Leave out the sentences from this one (0-based)...", "n"},
                       {"skip-words", "...until at least this many words are left out.", "n"},
                       {"reread-after", "After this sentence go back...", "n"},
                       {"reread-words", "...to the sentence start at least this many words before.", "n"},
                       {"gap-at", "Silence the sound from this many seconds...", "s"},
                       {"gap-length", "...for this many seconds, while the reader reads on.", "s", "25"},
                       {"events", "Where the reader skips, goes back or is not heard.", "file"},
                       {"out", "WAV file to write.", "file"},
                       {"truth", "Word times to write.", "file"}});
    parser.process(app);
    QFile scriptFile(parser.value("script"));
    if (!scriptFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return 2;
    const QStringList words = splitTextIntoWords(QString::fromUtf8(scriptFile.readAll()));

    std::vector<int> sentenceOf(words.size());
    std::vector<std::vector<int>> sentences(1);
    for (int i = 0; i < words.size(); ++i) {
        sentenceOf[i] = int(sentences.size()) - 1;
        sentences.back().push_back(i);
        if (endsSentence(words[i]) && i + 1 < words.size())
            sentences.emplace_back();
    }
    const int skip = parser.isSet("skip-sentence") ? parser.value("skip-sentence").toInt() : -1;
    const int repeat = parser.isSet("repeat-phrase") ? parser.value("repeat-phrase").toInt() : -1;
    const int adlibAfter = parser.isSet("adlib-after") ? parser.value("adlib-after").toInt() : -1;

    const int skipFrom = parser.isSet("skip-from") ? parser.value("skip-from").toInt() : -1;
    const int skipWords = parser.value("skip-words").toInt();
    const int rereadAfter = parser.isSet("reread-after") ? parser.value("reread-after").toInt() : -1;
    const int rereadWords = parser.value("reread-words").toInt();
    int leftOut = 0;
    // Spoken words that begin at a new place: after a skip, and where a re-read begins and ends.
    size_t skipLands = 0, rereadFrom = 0, rereadTo = 0;

    std::vector<Spoken> spoken;
    auto say = [&](int s) {
        for (int k : sentences[s])
            if (!isCueWord(words[k]))
                spoken.push_back({words[k], k});
    };
    for (int s = 0; s < int(sentences.size()); ++s) {
        if (s == skip)
            continue;
        if (skipFrom >= 0 && s >= skipFrom && leftOut < skipWords) {
            leftOut += int(sentences[s].size());
            skipLands = spoken.size() + 1;
            continue;
        }
        const auto& sentence = sentences[s];
        const int middle = int(sentence.size()) / 2;
        for (int k = 0; k < int(sentence.size()); ++k) {
            if (isCueWord(words[sentence[k]]))
                continue;
            spoken.push_back({words[sentence[k]], sentence[k]});
            if (s == repeat && k == middle && middle >= 4) {
                // The reader stumbles and starts the phrase again.
                spoken.back().text.append(QStringLiteral(","));
                for (int r = middle - 3; r <= middle; ++r)
                    spoken.push_back({words[sentence[r]], sentence[r]});
            }
        }
        if (s == adlibAfter)
            for (const QString& w : splitTextIntoWords(parser.value("adlib")))
                spoken.push_back({w, -1});
        if (s == rereadAfter) {
            // The reader loses the thread and goes back to the start of an earlier sentence.
            int back = s, wordsBack = 0;
            while (back >= 0 && wordsBack < rereadWords)
                wordsBack += int(sentences[back--].size());
            rereadFrom = spoken.size();
            for (int r = back + 1; r <= s; ++r)
                say(r);
            rereadTo = spoken.size();
        }
    }
    if (skipLands > 0)
        --skipLands;

    g_rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (g_rate <= 0 || espeak_SetVoiceByName(parser.value("voice").toUtf8().constData()) != EE_OK)
        return 3;
    espeak_SetParameter(espeakRATE, parser.value("rate").toInt(), 0);
    espeak_SetSynthCallback(onSynth);

    // One sentence per call: the synthesiser's text positions are only reliable for short texts.
    size_t first = 0;
    while (first < spoken.size()) {
        size_t last = first;
        while (last + 1 < spoken.size() && !endsSentence(spoken[last].text))
            ++last;
        QByteArray text;
        for (size_t w = first; w <= last; ++w) {
            if (!text.isEmpty())
                text.append(' ');
            spoken[w].position = QString::fromUtf8(text).size() + 1;
            text.append(spoken[w].text.toUtf8());
        }
        const double offset = double(g_samples.size()) / g_rate;
        g_events.clear();
        espeak_Synth(text.constData(), size_t(text.size() + 1), 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
        espeak_Synchronize();
        // A word event may cover several words ("of the"): its words share its time span, split
        // by their lengths.
        const double total = double(g_samples.size()) / g_rate - offset;
        // Keep the events that start one of the words, in text order; the synthesiser also reports
        // stray ones (at a clause's punctuation, after the sound).
        std::vector<std::pair<int, double>> events;
        for (const auto& e : g_events) {
            bool startsWord = false;
            for (size_t w = first; w <= last; ++w)
                startsWord = startsWord || spoken[w].position == e.first;
            if (startsWord &&
                (events.empty() || (e.first > events.back().first && e.second >= events.back().second)))
                events.push_back(e);
        }
        g_events = events;
        const int textLength = int(QString::fromUtf8(text).size());
        for (size_t e = 0; e < g_events.size(); ++e) {
            const int pos = g_events[e].first;
            const double start = g_events[e].second;
            const double next = e + 1 < g_events.size() ? g_events[e + 1].second : total;
            const int nextPos = e + 1 < g_events.size() ? g_events[e + 1].first : textLength + 2;
            std::vector<size_t> covered;
            for (size_t w = first; w <= last; ++w)
                if (spoken[w].position >= pos && spoken[w].position < nextPos)
                    covered.push_back(w);
            double letters = 0;
            for (size_t w : covered)
                letters += spoken[w].text.size();
            double t = start;
            for (size_t w : covered) {
                const double share = (next - start) * spoken[w].text.size() / std::max(1.0, letters);
                spoken[w].start = offset + t;
                spoken[w].end = offset + t + share;
                t += share;
            }
        }
        first = last + 1;
    }

    // A word ends where its sound does: trim the pause that follows it.
    auto energy = [&](double from, double to) {
        const size_t a = size_t(std::max(0.0, from) * g_rate),
                     b = std::min(g_samples.size(), size_t(to * g_rate));
        double sum = 0;
        for (size_t i = a; i < b; ++i)
            sum += double(g_samples[i]) * g_samples[i];
        return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
    };
    for (auto& w : spoken) {
        if (w.start < 0)
            continue;
        while (w.end - 0.01 > w.start + 0.05 && energy(w.end - 0.01, w.end) < 300)
            w.end -= 0.01;
    }

    QStringList events;
    if (skipFrom >= 0 && skipLands < spoken.size())
        events.append(QStringLiteral("skip %1").arg(spoken[skipLands].start, 0, 'f', 3));
    if (rereadAfter >= 0 && rereadTo > rereadFrom)
        events.append(QStringLiteral("back %1 %2")
                          .arg(spoken[rereadFrom].start, 0, 'f', 3)
                          .arg(spoken[rereadTo - 1].end, 0, 'f', 3));
    if (parser.isSet("gap-at")) {
        // The microphone is lost: nothing but silence reaches the recogniser, and the reader
        // reads on. The gap ends where a word begins, so that the first words heard are whole.
        const double from = parser.value("gap-at").toDouble();
        double to = from + parser.value("gap-length").toDouble();
        for (const auto& w : spoken)
            if (w.start >= to) {
                to = w.start;
                break;
            }
        const size_t a = std::min(g_samples.size(), size_t(from * g_rate)),
                     b = std::min(g_samples.size(), size_t(to * g_rate));
        std::fill(g_samples.begin() + std::ptrdiff_t(a), g_samples.begin() + std::ptrdiff_t(b), short(0));
        events.append(QStringLiteral("gap %1 %2").arg(from, 0, 'f', 3).arg(to, 0, 'f', 3));
    }
    if (parser.isSet("events")) {
        QFile file(parser.value("events"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return 5;
        for (const QString& e : events)
            file.write((e + QLatin1Char('\n')).toUtf8());
    }

    WavAudio audio;
    audio.sampleRate = g_rate;
    audio.channelCount = 1;
    audio.samples.reserve(g_samples.size());
    for (short s : g_samples)
        audio.samples.push_back(float(s) / 32768.0f);
    if (!writeWavFile(parser.value("out"), audio))
        return 4;

    // Each script word's times; a word read twice keeps its last reading, and its first one
    // after the word.
    std::vector<std::pair<double, double>> times(words.size(), {-1, -1});
    std::vector<std::pair<double, double>> firstTimes(words.size(), {-1, -1});
    for (const auto& w : spoken)
        if (w.scriptIndex >= 0 && w.start >= 0) {
            if (firstTimes[w.scriptIndex].first < 0)
                firstTimes[w.scriptIndex] = {w.start, w.end};
            times[w.scriptIndex] = {w.start, w.end};
        }
    QFile truth(parser.value("truth"));
    if (!truth.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 5;
    QTextStream out(&truth);
    for (int i = 0; i < words.size(); ++i) {
        if (times[i].first < 0)
            out << "- - " << words[i] << '\n';
        else {
            out << QString::number(times[i].first, 'f', 3) << ' ' << QString::number(times[i].second, 'f', 3)
                << ' ' << words[i];
            if (firstTimes[i] != times[i])
                out << ' ' << QString::number(firstTimes[i].first, 'f', 3) << ' '
                    << QString::number(firstTimes[i].second, 'f', 3);
            out << '\n';
        }
    }
    return 0;
}
