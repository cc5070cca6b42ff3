// Times the matcher alone: how long one partial result takes to place on pages of 500, 5,000
// and 20,000 words. The pages are the benchmark's scripts, their sentences shuffled and repeated
// with a fixed seed; the reader reads 200 words from the start, then skips 150 words and reads
// 150 more, with a new recognition task every 140 words as the recogniser's 55 s restart makes.
#include "orvale/core/TextRules.h"
#include "orvale/speech/SpeechMatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace {

// The CPU time of this thread: the machine may be shared, and waiting is not placing.
double threadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

QStringList sentencesOf(const QString& text)
{
    QStringList sentences;
    QString current;
    for (const QString& word : splitTextIntoWords(text)) {
        current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        if (word.endsWith('.') || word.endsWith('?') || word.endsWith('!')) {
            sentences.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        sentences.append(current);
    return sentences;
}

QStringList pageOf(const QStringList& sentences, int wordCount, unsigned seed)
{
    std::mt19937 random(seed);
    QStringList words;
    while (words.size() < wordCount) {
        QStringList order = sentences;
        std::shuffle(order.begin(), order.end(), random);
        for (const QString& s : order)
            words += s.split(' ');
    }
    return words.mid(0, wordCount);
}

struct Timing {
    double medianMicros = 0;
    double p90Micros = 0;
    double meanMicros = 0;
    bool followed = false; // whether the position followed the skip to the last word read
};

Timing timeReading(const QStringList& words)
{
    const QString text = words.join(' ');
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    std::vector<double> micros;
    auto read = [&](qsizetype from, qsizetype count) {
        QStringList spoken;
        for (qsizetype i = from; i < std::min<qsizetype>(from + count, words.size()); ++i) {
            if (spoken.size() == 140) {
                state.matchStartOffset = state.recognizedCharCount;
                state.recentMatchPositions.clear();
                spoken.clear();
            }
            spoken.append(words[i].toLower());
            const QString partial = spoken.join(' ');
            const double before = threadMicros();
            matcher.processSpokenText(state, partial);
            micros.push_back(threadMicros() - before);
        }
    };
    read(0, 200);
    read(350, 150);
    const qint64 lastRead = wordOffsets(words)[499] + graphemeCount(words[499]);
    std::sort(micros.begin(), micros.end());
    Timing t;
    t.followed = std::abs(state.recognizedCharCount - lastRead) <= 2 + words[499].size();
    t.medianMicros = micros[micros.size() / 2];
    t.p90Micros = micros[micros.size() * 9 / 10];
    for (double m : micros)
        t.meanMicros += m / double(micros.size());
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"scripts", "Folder of the benchmark's scripts.", "dir"});
    parser.process(app);
    const QDir dir(parser.isSet("scripts") ? parser.value("scripts")
                                           : QStringLiteral(ORVALE_SOURCE_DIR "/bench/data/tracking"));
    QStringList sentences;
    for (const char* name : {"harbour", "numbers", "names", "short", "technical", "librivox"}) {
        QFile file(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".txt")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
        sentences += sentencesOf(QString::fromUtf8(file.readAll()));
    }
    std::printf("%-8s %12s %12s %12s %9s\n", "words", "median us", "p90 us", "mean us", "followed");
    for (int count : {500, 5000, 20000}) {
        const Timing t = timeReading(pageOf(sentences, count, 26));
        std::printf("%-8d %12.1f %12.1f %12.1f %9s\n", count, t.medianMicros, t.p90Micros, t.meanMicros,
                    t.followed ? "yes" : "no");
    }
    return 0;
}
