// Joins recorded utterances into one reading and finds each word's start and end time by forced
// alignment: a grammar that allows only the utterance's transcript.
#include "orvale/core/TextRules.h"
#include "orvale/platform/audio/WavFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <cmath>

// Pairs each audio file with the transcript line at the same position, lets the decoder place that
// line's words in time, and appends the samples to one recording. The word times are shifted by
// the length of the audio joined so far, so they count from the start of the joined file. Word
// counts are checked for each utterance and again for the whole script, because the times are
// matched to script words by position alone. Each kind of failure returns its own exit code, from
// 2 to 9, and the word times are written last.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QString model = QStringLiteral("/usr/share/pocketsphinx/model/en-us");
    parser.addOptions({{"script", "Script whose words are the transcripts in order.", "file"},
                       {"transcripts", "One transcript per line, in the order of the audio files.", "file"},
                       {"out", "Joined WAV to write.", "file"},
                       {"truth", "Word times to write.", "file"}});
    parser.addPositionalArgument("audio", "16 kHz mono WAV files.");
    parser.process(app);

    QFile scriptFile(parser.value("script")), transcriptFile(parser.value("transcripts"));
    if (!scriptFile.open(QIODevice::ReadOnly) || !transcriptFile.open(QIODevice::ReadOnly))
        return 2;
    const QStringList scriptWords = splitTextIntoWords(QString::fromUtf8(scriptFile.readAll()));
    const QStringList transcripts =
        QString::fromUtf8(transcriptFile.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList files = parser.positionalArguments();
    if (files.size() != transcripts.size())
        return 3;

    err_set_logfp(nullptr);
    // Options come as name and value pairs closed by a null pointer. The temporary byte arrays
    // behind constData() live until the end of this statement.
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (model + "/en-us").toUtf8().constData(), "-dict",
                    (model + "/cmudict-en-us.dict").toUtf8().constData(), "-logfn", "/dev/null", nullptr);
    ps_decoder_t* ps = config ? ps_init(config) : nullptr;
    if (!ps)
        return 4;

    WavAudio joined;
    joined.sampleRate = 16000;
    joined.channelCount = 1;
    QVector<std::pair<double, double>> times;
    for (int f = 0; f < files.size(); ++f) {
        const auto audio = readWavFile(files[f]);
        // Samples are joined as they are, without resampling or mixing, so each file must already
        // have the format of the result.
        if (!audio || audio->sampleRate != 16000 || audio->channelCount != 1)
            return 5;
        const QStringList words = transcripts[f].split(' ', Qt::SkipEmptyParts);
        // For the line "we look" the rule reads "public <reading> = we look;". With no
        // alternatives, the decoder can only decide when each word is spoken.
        const QByteArray grammar =
            "#JSGF V1.0;\ngrammar reading;\npublic <reading> = " + words.join(' ').toUtf8() + ";\n";
        // The search keeps one name, so each utterance's grammar replaces the one before it.
        if (ps_set_jsgf_string(ps, "align", grammar.constData()) < 0 || ps_set_search(ps, "align") < 0)
            return 6;
        std::vector<int16_t> pcm;
        // Clamping comes first: a sample of 1.2 becomes 32767, where scaling it directly would not
        // fit in 16 bits.
        for (float s : audio->samples)
            pcm.push_back(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));
        ps_start_utt(ps);
        // The last argument says that this is the complete utterance, passed in a single call.
        ps_process_raw(ps, pcm.data(), pcm.size(), FALSE, TRUE);
        ps_end_utt(ps);
        // Taken before this file's samples are appended below, so it is the point where the
        // utterance starts in the joined audio.
        const double offset = joined.duration();
        int found = 0;
        for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
            const QString word = QString::fromUtf8(ps_seg_word(seg));
            // Silence and noise entries such as <sil> are not transcript words. Alternative
            // pronunciations such as the(2) start with a letter and are kept.
            if (word.startsWith('<') || word.startsWith('[') || word.startsWith('('))
                continue;
            int sf = 0, ef = 0;
            ps_seg_frames(seg, &sf, &ef);
            // There are 100 frames a second and the end frame is included, hence the 1: frames 30
            // to 49 give 0.30 to 0.50 s.
            times.append({offset + sf / 100.0, offset + (ef + 1) / 100.0});
            ++found;
        }
        // One word too few or too many would shift the times of all words after it, so the run
        // stops instead.
        if (found != words.size())
            return 7;
        joined.samples.insert(joined.samples.end(), audio->samples.begin(), audio->samples.end());
    }
    ps_free(ps);
    cmd_ln_free_r(config);
    // The joined audio is written by this condition, and only when the counts agree.
    if (times.size() != scriptWords.size() || !writeWavFile(parser.value("out"), joined))
        return 8;
    QFile truth(parser.value("truth"));
    if (!truth.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 9;
    QTextStream out(&truth);
    // Writes the script's spelling, not the transcript's; the two may differ as long as they have
    // the same number of words.
    for (int i = 0; i < scriptWords.size(); ++i)
        out << QString::number(times[i].first, 'f', 3) << ' ' << QString::number(times[i].second, 'f', 3)
            << ' ' << scriptWords[i] << '\n';
    return 0;
}
