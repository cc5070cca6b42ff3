/*
 * Recognises speech with PocketSphinx on a worker thread per decoder. startTask() queues a task's
 * shared state; the worker takes tasks from the front, sets up the language, and sends each chunk
 * through the resampler and the noise suppressor into the decoder. Text goes back through the
 * task's handler, on the worker thread and under the task's report mutex. The decoder handle, the
 * lexicon and the audio stages are used by the worker alone, while the queue and the idle state
 * are shared under the decoder's mutex. Backends look decoders up in a process-wide map, so a
 * loaded model is reused.
 */
#include "orvale/platform/speech/PocketSphinxEngine.h"

#include "orvale/platform/speech/DecoderBacklog.h"
#include "orvale/platform/speech/NoiseSuppressor.h"
#include "orvale/platform/speech/PageLanguageModel.h"
#include "orvale/platform/speech/PronunciationLexicon.h"
#include "orvale/platform/speech/Resampler.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/ngram_model.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace {

// An anonymous in-memory file that the decoder can open by path: nothing of the page reaches
// the disk.
class MemoryFile {
public:
    explicit MemoryFile(const QByteArray& content)
    {
        // The name is only a label shown in /proc; close-on-exec keeps the page's text from
        // programs this process starts.
        m_fd = memfd_create("orvale-model", MFD_CLOEXEC);
        if (m_fd < 0)
            return;
        // write() may take only part, so it goes on from where it stopped. On failure the file is
        // given up whole, so isValid() does not vouch for a truncated model.
        qsizetype written = 0;
        while (written < content.size()) {
            const ssize_t n = ::write(m_fd, content.constData() + written, size_t(content.size() - written));
            if (n <= 0) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            written += n;
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0; }
    // Opening this path gives a new file description that reads from the start, although m_fd
    // itself stands at the end of what was written. It works only while this object lives, so keep
    // the object until the reader has finished.
    QByteArray path() const { return QByteArray("/proc/self/fd/") + QByteArray::number(m_fd); }

private:
    int m_fd = -1;
};

// The length of the audio at each chunk's own rate: 4800 samples at 48000 Hz are 0.1 s. A chunk
// without a valid rate counts as nothing, which also avoids dividing by zero.
double secondsOf(const std::deque<RecognitionRequest::Chunk>& chunks)
{
    double seconds = 0;
    for (const auto& chunk : chunks)
        if (chunk.sampleRate > 0)
            seconds += double(chunk.samples.size()) / chunk.sampleRate;
    return seconds;
}

// Turns a hypothesis into plain words: "<s> read(2) new_york [NOISE]" becomes "read new york".
// Markers and fillers are known by their first character. A null hypothesis, which the decoder
// gives when it has heard nothing, becomes an empty string.
QString cleanTranscription(const char* hyp)
{
    if (!hyp)
        return {};
    QStringList words;
    const QStringList raw = QString::fromUtf8(hyp).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString w : raw) {
        if (w.startsWith(QLatin1Char('<')) || w.startsWith(QLatin1Char('[')) ||
            w.startsWith(QLatin1Char('+')))
            continue;
        // Alternative pronunciations carry a number in brackets, as addWord() names them. A
        // bracket in first place is left, since cutting there would empty the word.
        const qsizetype paren = w.indexOf(QLatin1Char('('));
        if (paren > 0)
            w.truncate(paren);
        words.append(w.replace(QLatin1Char('_'), QLatin1Char(' ')));
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

namespace {

// Owners of the decoder's C handles.
struct DecoderFree {
    void operator()(ps_decoder_t* p) const { ps_free(p); }
};
struct ConfigFree {
    void operator()(cmd_ln_t* p) const { cmd_ln_free_r(p); }
};
struct LanguageModelFree {
    void operator()(ngram_model_t* p) const { ngram_model_free(p); }
};
struct CkdFree {
    void operator()(char* p) const { ckd_free(p); }
};
using DecoderHandle = std::unique_ptr<ps_decoder_t, DecoderFree>;
using ConfigHandle = std::unique_ptr<cmd_ln_t, ConfigFree>;
using LanguageModelHandle = std::unique_ptr<ngram_model_t, LanguageModelFree>;
using PhonesHandle = std::unique_ptr<char, CkdFree>;

} // namespace

// Shared by the caller's task handle, which cancels, and the worker, which reports. The handler
// runs with reportMutex held, so once cancel() has returned no report is running and none will
// follow. For the same reason a handler must not cancel its own task: the mutex is not recursive
// and the thread would wait for itself.
struct PocketSphinxTaskState {
    std::shared_ptr<RecognitionRequest> request;
    RecognitionHandler handler;
    std::mutex reportMutex;
    std::atomic<bool> cancelled{false};

    void reportText(const QString& text)
    {
        std::lock_guard lock(reportMutex);
        if (!cancelled && handler)
            handler(std::optional<QString>(text), std::optional<RecognitionError>());
    }
    void reportError(RecognitionErrorCode code)
    {
        std::lock_guard lock(reportMutex);
        if (!cancelled && handler)
            handler(std::optional<QString>(), std::optional<RecognitionError>(RecognitionError{code}));
    }
};

// One decoder with its worker thread; tasks run on it one after another.
class PocketSphinxDecoder : public std::enable_shared_from_this<PocketSphinxDecoder> {
public:
    PocketSphinxDecoder(SpeechModelPaths paths, PageLanguageModelRecipe recipe, DecoderSettings settings)
        : m_paths(std::move(paths)), m_recipe(recipe), m_settings(settings),
          m_resampler(settings.noiseFloorDbfs), m_suppressor(settings.noiseSuppressionDb)
    {
        // Started in the body, not in the initialiser list: m_worker is declared ahead of the
        // mutex, the queue and the decoder, which run() uses at once.
        m_worker = std::thread([this]() { run(); });
    }
    ~PocketSphinxDecoder()
    {
        {
            // Set under the lock, so the worker cannot miss it between testing m_quit and starting
            // to wait. The join lasts until a load or a decoding pass in progress is over.
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_worker.join();
    }

    bool isAvailable() const { return m_available; }

    void submit(std::shared_ptr<PocketSphinxTaskState> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_all();
    }

    // Has the worker look again at its task. The empty locked block matters: the worker tests its
    // conditions and starts to wait under the same mutex, so a change made before this call is
    // either seen by the test or followed by a notification that reaches the wait.
    void wake()
    {
        {
            std::lock_guard lock(m_mutex);
        }
        m_wake.notify_all();
    }

    // True once the worker sleeps and no live task has audio queued; false after the timeout. Both
    // tests are needed, since audio may have been queued while the worker has yet to wake for it.
    // While the model loads m_waiting is still false, so loading counts as busy.
    bool waitUntilIdle(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this]() {
            if (!m_waiting)
                return false;
            for (const auto& t : m_tasks)
                if (!t->cancelled && t->request->queuedSeconds() > 0)
                    return false;
            return true;
        });
    }

private:
    // What one task has decoded so far.
    struct TaskRun {
        PocketSphinxTaskState& task;
        RecognitionRequest& request;
        bool partials = false;
        // Text of the utterances already ended, which the decoder's current hypothesis no longer
        // contains.
        QString committed;
        QString lastReport;
        bool inSpeech = false;
        // Length of the audio fed since the utterance began, pauses included.
        double utteranceSeconds = 0;
        DecoderBacklog backlog = {};
    };
    enum class Wait { audio, ended, cancelled, fellBehind, quit };

    void run()
    {
        load();
        for (;;) {
            std::shared_ptr<PocketSphinxTaskState> task;
            {
                std::unique_lock lock(m_mutex);
                for (;;) {
                    // Cancelled tasks are dropped unrun. Quitting is tested next, before any task
                    // is taken, so tasks still queued at shutdown end without a report.
                    while (!m_tasks.empty() && m_tasks.front()->cancelled)
                        m_tasks.pop_front();
                    if (m_quit)
                        return;
                    if (!m_tasks.empty())
                        break;
                    m_waiting = true;
                    m_idle.notify_all();
                    // Waits without a condition of its own: the loop tests everything again, so a
                    // spurious wake-up does no harm.
                    m_wake.wait(lock);
                    m_waiting = false;
                }
                // The task stays at the front of the queue while it runs, which lets
                // waitUntilIdle() see its audio; it is removed only afterwards.
                task = m_tasks.front();
            }
            runTask(*task);
            std::lock_guard lock(m_mutex);
            if (!m_tasks.empty() && m_tasks.front() == task)
                m_tasks.pop_front();
        }
    }

    void load()
    {
        // Silences the library before the configuration is parsed; the -logfn option takes effect
        // only after that.
        err_set_logfp(nullptr);
        if (m_settings.generalModel)
            loadGeneral();
        else
            loadForPages();
    }

    void loadForPages()
    {
        // The decoder needs a dictionary to start, so it gets one of a single word. The words of
        // each page are added later by setLanguage(), with pronunciations from the lexicon, and
        // the full dictionary never enters the decoder this way.
        MemoryFile seed(QByteArray("a AH\n"));
        if (seed.isValid())
            m_ps = initDecoder(seed.path(), {});
        // From here on each task ends with modelUnavailable.
        if (!m_ps || !m_lexicon.load(m_paths.dictionary))
            m_available = false;
    }

    // The model's own dictionary and language model; no page model is ever built.
    void loadGeneral()
    {
        m_ps = initDecoder(m_paths.dictionary.toUtf8(), m_paths.languageModel.toUtf8());
        if (!m_ps)
            m_available = false;
    }

    // Makes a decoder from the settings, or an empty handle when the options or the model are
    // refused. An empty languageModel leaves -lm out; such a decoder cannot recognise speech until
    // setLanguage() has given it a search.
    DecoderHandle initDecoder(const QByteArray& dictionary, const QByteArray& languageModel) const
    {
        // These arrays are named because cmd_ln_init() takes bare pointers, which must stay valid
        // through the call.
        const QByteArray hmm = m_paths.hmm.toUtf8();
        const QByteArray weight = QByteArray::number(m_settings.languageWeight);
        const QByteArray postSpeech = QByteArray::number(m_settings.vadPostSpeech);
        const char* fwdflat = m_settings.fwdflat ? "yes" : "no";
        const char* bestpath = m_settings.bestpath ? "yes" : "no";
        const QByteArray beam = QByteArray::number(m_settings.beam, 'g', 3);
        const QByteArray tableSize = QByteArray::number(m_settings.backpointerTableSize);
        const QByteArray topGaussians = QByteArray::number(m_settings.topGaussians);
        const QByteArray lookahead = QByteArray::number(m_settings.phoneLookaheadFrames);
        ConfigHandle config(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict",
                                        dictionary.constData(), "-fwdflat", fwdflat, "-bestpath", bestpath,
                                        "-lw", weight.constData(), "-vad_postspeech", postSpeech.constData(),
                                        "-beam", beam.constData(), "-pbeam", beam.constData(), "-latsize",
                                        tableSize.constData(), "-topn", topGaussians.constData(),
                                        "-pl_window", lookahead.constData(), "-logfn", "/dev/null", nullptr));
        if (config && !languageModel.isEmpty())
            cmd_ln_set_str_r(config.get(), "-lm", languageModel.constData());
        // The decoder keeps its own reference to the configuration, so the handle may release this
        // one on return.
        return config ? DecoderHandle(ps_init(config.get())) : DecoderHandle();
    }

    bool prepareSearch(const RecognitionRequest& request)
    {
        if (m_settings.generalModel)
            return true;
        return setLanguage(request.contextText());
    }

    bool knowsWord(const QByteArray& word) const
    {
        // The library returns a heap string that the caller must free, or null for a word not in
        // the dictionary.
        return PhonesHandle(ps_lookup_word(m_ps.get(), word.constData())) != nullptr;
    }

    // Gives the decoder a pronunciation for a page word it does not know; false when none is found.
    bool addWord(const QString& token)
    {
        const QByteArray utf8 = token.toUtf8();
        const QStringList prons = m_lexicon.pronounce(token);
        bool added = false;
        for (qsizetype i = 0; i < prons.size(); ++i) {
            // The first pronunciation takes the plain word and further ones the dictionary's
            // numbered form: "read", then "read(2)". FALSE puts off updating the search for each
            // word, since setLanguage() installs a new one once all words are in.
            const QByteArray name = i == 0 ? utf8 : utf8 + '(' + QByteArray::number(i + 1) + ')';
            added =
                ps_add_word(m_ps.get(), name.constData(), prons[i].toUtf8().constData(), FALSE) >= 0 || added;
        }
        return added;
    }

    // Builds a language model from the page's text and makes it the decoder's active search. It
    // must run between utterances, as PocketSphinx refuses to change the search within one. On
    // failure the stored key stays as it was, so the next task with this text tries again.
    bool setLanguage(const QString& contextText)
    {
        QStringList tokens;
        QList<bool> startsSentence;
        // False at first, because the page's first token already follows the model's start marker
        // and the model wants only the later sentence starts.
        bool afterSentence = false;
        for (const QString& word : contextText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString token = decoderToken(word);
            if (!token.isEmpty()) {
                tokens.append(token);
                startsSentence.append(afterSentence);
                afterSentence = false;
            }
            // Asked of the page's word, not of its token, and also when the word gave no token, so
            // that the sentence's end is not lost with it.
            if (endsSentence(word))
                afterSentence = true;
        }
        // The same tokens as last time keep the search already active and save building the model
        // again.
        const QString key = tokens.join(QLatin1Char(' '));
        if (m_hasLanguage && key == m_languageKey)
            return true;
        // Words that could be given no pronunciation are left out of the model.
        QStringList usable;
        QList<qsizetype> sentenceStarts;
        QSet<QString> known;
        QSet<QString> unknown;
        // Carries a sentence start past words that are left out. With tokens "stop", "xqz",
        // "runs", where "xqz" starts a sentence but has no pronunciation, "runs" becomes the
        // start, at index 1 of usable.
        bool pendingStart = false;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const QString& token = tokens[i];
            pendingStart = pendingStart || startsSentence[i];
            if (!known.contains(token)) {
                if (unknown.contains(token))
                    continue;
                // addWord() is true even when only a numbered alternative went in, so the plain
                // word is looked up again: the model names only that form.
                if (knowsWord(token.toUtf8()) || (addWord(token) && knowsWord(token.toUtf8()))) {
                    known.insert(token);
                } else {
                    unknown.insert(token);
                    continue;
                }
            }
            if (pendingStart && !usable.isEmpty())
                sentenceStarts.append(usable.size());
            pendingStart = false;
            usable.append(token);
        }
        // Has to outlive ngram_model_read(), which opens it by its path.
        MemoryFile arpa(buildPageLanguageModel(usable, m_recipe, sentenceStarts));
        if (!arpa.isValid())
            return false;
        // Read with the decoder's own log table, so that the model's scores are in the units the
        // search adds up.
        LanguageModelHandle lm(ngram_model_read(ps_get_config(m_ps.get()), arpa.path().constData(),
                                                NGRAM_ARPA, ps_get_logmath(m_ps.get())));
        if (!lm)
            return false;
        // The two names alternate, so a new model replaces the older page's search and not the
        // active one. Successive pages use page0, page1, page0, and no more than two models stay
        // in the decoder.
        const QByteArray name = m_searchFlip ? "page1" : "page0";
        // The decoder keeps its own reference to the model.
        if (ps_set_lm(m_ps.get(), name.constData(), lm.get()) < 0 ||
            ps_set_search(m_ps.get(), name.constData()) < 0)
            return false;
        m_searchFlip = !m_searchFlip;
        m_languageKey = key;
        m_hasLanguage = true;
        return true;
    }

    // Runs one task to its end on the worker thread. A task that finishes, falls behind, is
    // cancelled or meets a shutdown returns from within the switch; a failure of begin(), feed()
    // or finish() leaves the loop and is reported as decoderFailed.
    void runTask(PocketSphinxTaskState& task)
    {
        if (!m_available) {
            task.reportError(RecognitionErrorCode::modelUnavailable);
            return;
        }
        TaskRun run{.task = task,
                    .request = *task.request,
                    .partials = task.request->shouldReportPartialResults(),
                    .committed = {},
                    .lastReport = {}};
        if (begin(run)) {
            for (;;) {
                std::deque<RecognitionRequest::Chunk> chunks;
                switch (waitForAudio(run, chunks)) {
                case Wait::audio:
                    if (feed(run, chunks))
                        continue;
                    break;
                case Wait::ended:
                    if (finish(run))
                        return;
                    break;
                case Wait::fellBehind:
                    dropBacklog(run);
                    return;
                case Wait::cancelled:
                case Wait::quit:
                    // Closes the utterance although its text is not wanted, because the next
                    // task's ps_start_utt() fails while one is open.
                    ps_end_utt(m_ps.get());
                    return;
                }
                // The breaks above leave only the switch; this one leaves the loop after a
                // failure.
                break;
            }
        }
        task.reportError(RecognitionErrorCode::decoderFailed);
    }

    bool begin(TaskRun& run)
    {
        // Clears what the last task left behind. With the rate at 0, feed() sets the resampler up
        // from the first chunk's own rate.
        m_resampler.reset(0);
        m_suppressor.restart();
        // The order matters: the search has to be in place before the utterance starts.
        return prepareSearch(run.request) && ps_start_utt(m_ps.get()) >= 0;
    }

    // Blocks until the request has audio, ends, falls too far behind or the task is cancelled.
    Wait waitForAudio(TaskRun& run, std::deque<RecognitionRequest::Chunk>& chunks)
    {
        for (;;) {
            if (run.task.cancelled)
                return Wait::cancelled;
            chunks = run.request.takeChunks();
            // The decoder takes everything that waits in one go, so the length of these chunks is
            // how far it is behind the microphone.
            if (!chunks.empty())
                return run.backlog.fellBehind(secondsOf(chunks)) ? Wait::fellBehind : Wait::audio;
            // Asked only after the queue was found empty, so audio queued before the end is still
            // decoded.
            if (run.request.ended())
                return Wait::ended;
            std::unique_lock lock(m_mutex);
            if (m_quit)
                return Wait::quit;
            // Looks again under the lock: audio, an end or a cancellation that came since the
            // first look would otherwise be slept through.
            if (run.task.cancelled || run.request.queuedSeconds() > 0 || run.request.ended())
                continue;
            m_waiting = true;
            m_idle.notify_all();
            // The time limit makes the worker look again after 200 ms even if no wake-up comes.
            m_wake.wait_for(lock, std::chrono::milliseconds(200));
            m_waiting = false;
        }
    }

    // The whole text so far: ended utterances and then the current hypothesis, so "the cat" and
    // "sat" give "the cat sat".
    QString transcription(const TaskRun& run) const
    {
        const QString current = cleanTranscription(ps_get_hyp(m_ps.get(), nullptr));
        if (run.committed.isEmpty())
            return current;
        return current.isEmpty() ? run.committed : run.committed + QLatin1Char(' ') + current;
    }

    void publish(TaskRun& run, const QString& text)
    {
        // Partial results often repeat from chunk to chunk, so unchanged text is not sent again.
        // lastReport starts empty, so a task that has heard nothing reports no text, not even at
        // its end.
        if (text == run.lastReport)
            return;
        run.lastReport = text;
        run.task.reportText(text);
    }

    bool endUtterance(TaskRun& run)
    {
        if (ps_end_utt(m_ps.get()) < 0)
            return false;
        // Read after ps_end_utt(), when the final passes have settled the text, and before the
        // next ps_start_utt(), which discards it.
        run.committed = transcription(run);
        return true;
    }

    // Decodes the chunks; an utterance ends at a pause and after a long stretch of speech.
    bool feed(TaskRun& run, const std::deque<RecognitionRequest::Chunk>& chunks)
    {
        for (const auto& chunk : chunks) {
            // Counts as success: waitForAudio() then finds the cancellation and the task ends
            // without an error.
            if (run.task.cancelled)
                return true;
            // A microphone may change its rate in mid-task; the resampler then starts again at the
            // new one.
            if (chunk.sampleRate != m_resampler.inputRate())
                m_resampler.reset(chunk.sampleRate);
            m_pcm.clear();
            m_resampler.process(chunk.samples.data(), int(chunk.samples.size()), m_pcm);
            m_suppressor.process(m_pcm);
            // The suppressor may hold back all of a short chunk until it has whole frames.
            if (m_pcm.empty())
                continue;
            if (ps_process_raw(m_ps.get(), m_pcm.data(), m_pcm.size(), FALSE, FALSE) < 0)
                return false;
            // Counted after resampling, so 1600 samples are 0.1 s whatever the microphone's rate.
            run.utteranceSeconds += double(m_pcm.size()) / Resampler::outputRate;
            const bool speech = ps_get_in_speech(m_ps.get());
            // Only the step from speech to silence is a pause; silence before the first word does
            // not end an utterance.
            const bool pauseEnded = run.inSpeech && !speech;
            run.inSpeech = speech;
            if (m_settings.endsUtterance(run.utteranceSeconds, pauseEnded)) {
                if (!endUtterance(run) || ps_start_utt(m_ps.get()) < 0)
                    return false;
                run.utteranceSeconds = 0;
                run.inSpeech = false;
            }
            if (run.partials)
                publish(run, transcription(run));
        }
        // Without partial results the text still goes out as utterances end, once for the whole
        // batch of chunks.
        if (!run.partials && !run.committed.isEmpty())
            publish(run, run.committed);
        return true;
    }

    // The request's audio has ended: decode to the end and report what was said.
    bool finish(TaskRun& run)
    {
        if (!endUtterance(run))
            return false;
        // Takes committed, not transcription(): the ended utterance's hypothesis can still be read
        // and would be added a second time.
        publish(run, run.committed);
        return true;
    }

    // The decoder fell too far behind the microphone: drop what waits, say so once, go silent.
    void dropBacklog(TaskRun& run)
    {
        run.request.clearQueue();
        ps_end_utt(m_ps.get());
        // Reported before cancelled is set, since a cancelled task reports nothing. reportError()
        // takes the mutex itself, so it is locked here only afterwards.
        run.task.reportError(RecognitionErrorCode::fellBehind);
        std::lock_guard lock(run.task.reportMutex);
        run.task.cancelled = true;
    }

    SpeechModelPaths m_paths;
    PageLanguageModelRecipe m_recipe;
    DecoderSettings m_settings;
    std::thread m_worker;
    // Guards m_tasks, m_quit and m_waiting.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::shared_ptr<PocketSphinxTaskState>> m_tasks;
    bool m_quit = false;
    bool m_waiting = false;
    // True until loading has failed, so tasks can be submitted while the model still loads. Atomic
    // because the worker writes it and callers read it without the lock.
    std::atomic<bool> m_available{true};
    DecoderHandle m_ps;
    PronunciationLexicon m_lexicon;
    Resampler m_resampler;
    NoiseSuppressor m_suppressor;
    // A member so that its memory is reused from chunk to chunk.
    std::vector<int16_t> m_pcm;
    // The tokens of the active page model; meaningful only once m_hasLanguage is set.
    QString m_languageKey;
    bool m_hasLanguage = false;
    bool m_searchFlip = false;
};

namespace {

class PocketSphinxTask : public RecognitionTask {
public:
    PocketSphinxTask(std::shared_ptr<PocketSphinxTaskState> state, std::weak_ptr<PocketSphinxDecoder> decoder)
        : m_state(std::move(state)), m_decoder(std::move(decoder))
    {
    }
    // Dropping the handle cancels the task, so callers must keep it for as long as they want
    // results.
    ~PocketSphinxTask() override { cancel(); }
    void cancel() override
    {
        {
            // Waits for a report in progress, so the handler is not called after this returns.
            std::lock_guard lock(m_state->reportMutex);
            m_state->cancelled = true;
        }
        // Without this a waiting worker would notice the cancellation only at its next timed look.
        if (auto decoder = m_decoder.lock())
            decoder->wake();
    }

private:
    std::shared_ptr<PocketSphinxTaskState> m_state;
    std::weak_ptr<PocketSphinxDecoder> m_decoder;
};

class PocketSphinxEngine : public SpeechEngine {
public:
    PocketSphinxEngine(std::shared_ptr<PocketSphinxDecoder> decoder, QString hmm)
        : m_decoder(std::move(decoder)), m_hmm(std::move(hmm))
    {
    }
    bool isAvailable() const override { return m_decoder->isAvailable() && QFileInfo::exists(m_hmm); }
    std::unique_ptr<RecognitionTask> startTask(std::shared_ptr<RecognitionRequest> request,
                                               RecognitionHandler handler) override
    {
        auto state = std::make_shared<PocketSphinxTaskState>();
        state->request = request;
        state->handler = std::move(handler);
        // Weak, because the decoder's queue holds the task, the task its request and the request
        // this wake-up; a strong pointer would close the circle and keep the decoder alive.
        std::weak_ptr<PocketSphinxDecoder> weak = m_decoder;
        request->setWakeup([weak]() {
            if (auto d = weak.lock())
                d->wake();
        });
        m_decoder->submit(state);
        return std::make_unique<PocketSphinxTask>(state, weak);
    }

private:
    std::shared_ptr<PocketSphinxDecoder> m_decoder;
    QString m_hmm;
};

std::mutex& decodersMutex()
{
    static std::mutex m;
    return m;
}

// Entries are never removed, so a decoder and its loaded model last until the process ends.
std::map<QString, std::shared_ptr<PocketSphinxDecoder>>& decoders()
{
    static std::map<QString, std::shared_ptr<PocketSphinxDecoder>> map;
    return map;
}

// Brings a locale name to the form of the model folders: "de_DE.UTF-8" becomes "de-de". An empty
// name and the C and POSIX locales, which name no language, become "en-us".
QString normalisedLocale(const QString& id)
{
    QString l = id.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    l.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (l.isEmpty() || l == QLatin1String("C") || l == QLatin1String("POSIX"))
        return QStringLiteral("en-us");
    return l.toLower();
}

} // namespace

DecoderSettings DecoderSettings::page()
{
    return {};
}

// Fields not named here, such as backpointerTableSize, keep their defaults. A noiseSuppressionDb
// of 0 makes the suppressor pass samples through.
DecoderSettings DecoderSettings::dictation()
{
    // Chosen on rendered readings (bench/dictation): both final passes, utterances that end after
    // 150 ms of silence so that each final pass stays short, and a language weight a little above
    // the model's own, which prunes enough to keep the final text within a second of the speech;
    // final passes over at most 30 s of unbroken speech.
    return {.generalModel = true,
            .fwdflat = true,
            .bestpath = true,
            .languageWeight = 8,
            .noiseFloorDbfs = -60.0,
            .noiseSuppressionDb = 0,
            .vadPostSpeech = 15,
            .utteranceLimitSeconds = 30,
            .beam = 1e-48,
            .topGaussians = 4,
            .phoneLookaheadFrames = 5};
}

// Names a configuration in the decoder map; dictation's begins "gfb/8/15/-60/30/1e-48". A new
// setting has to be added here too, or backends that differ only in it would share one decoder.
QString DecoderSettings::key() const
{
    return QStringLiteral("%1%2%3/%4/%5/%6/%7/%8/%9/%10/%11/%12")
        .arg(generalModel ? 'g' : 'p')
        .arg(fwdflat ? 'f' : '-')
        .arg(bestpath ? 'b' : '-')
        .arg(languageWeight)
        .arg(vadPostSpeech)
        .arg(noiseFloorDbfs)
        .arg(utteranceLimitSeconds)
        .arg(beam)
        .arg(backpointerTableSize)
        .arg(topGaussians)
        .arg(noiseSuppressionDb)
        .arg(phoneLookaheadFrames);
}

PocketSphinxBackend::PocketSphinxBackend(QString owner, QString modelRoot, PageLanguageModelRecipe recipe,
                                         DecoderSettings settings)
    : m_owner(std::move(owner)), m_modelRoot(std::move(modelRoot)), m_recipe(recipe), m_settings(settings)
{
}

QString PocketSphinxBackend::defaultModelRoot()
{
    return QStringLiteral("/usr/share/pocketsphinx/model");
}

// Finds the model folder for a locale. An exact match wins; otherwise the first usable folder by
// name in the same language serves, so "en_GB" gets en-us when there is no en-gb. A folder counts
// only with its acoustic model and dictionary; the language model's path is filled in without a
// check. Nothing usable gives an empty optional.
std::optional<SpeechModelPaths> PocketSphinxBackend::modelFor(const QString& localeId,
                                                              const QString& modelRoot)
{
    const QString wanted = normalisedLocale(localeId);
    const QString language = wanted.section(QLatin1Char('-'), 0, 0);
    std::optional<SpeechModelPaths> sameLanguage;
    const QStringList dirs = QDir(modelRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& dir : dirs) {
        const QString base = modelRoot + QLatin1Char('/') + dir;
        SpeechModelPaths paths;
        paths.hmm = base + QLatin1Char('/') + dir;
        paths.dictionary = base + QStringLiteral("/cmudict-") + dir + QStringLiteral(".dict");
        paths.languageModel = base + QLatin1Char('/') + dir + QStringLiteral(".lm.bin");
        if (!QFileInfo::exists(paths.hmm + QStringLiteral("/mdef")) || !QFileInfo::exists(paths.dictionary))
            continue;
        const QString lang = dir.section(QLatin1Char('-'), 0, 0);
        const QString region = dir.section(QLatin1Char('-'), 1);
        paths.locale = region.isEmpty() ? lang : lang + QLatin1Char('-') + region.toUpper();
        if (dir.toLower() == wanted)
            return paths;
        if (!sameLanguage && lang.toLower() == language)
            sameLanguage = paths;
    }
    return sameLanguage;
}

QStringList PocketSphinxBackend::supportedLocales() const
{
    QStringList locales;
    const QStringList dirs = QDir(m_modelRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // An incomplete folder may resolve to another one of its language; comparing the folder's name
    // keeps that one from being listed twice.
    for (const QString& dir : dirs)
        if (auto paths = modelFor(dir, m_modelRoot); paths && paths->hmm.endsWith(QLatin1Char('/') + dir))
            locales.append(paths->locale);
    return locales;
}

// Only the general model reads the language model file; page decoding builds its own, so it can do
// without.
bool PocketSphinxBackend::servesLocale(const QString& localeId) const
{
    const auto paths = modelFor(localeId, m_modelRoot);
    return paths && (!m_settings.generalModel || QFileInfo::exists(paths->languageModel));
}

// Returns an engine on a shared decoder, or null for a locale it does not serve. Engines of the
// same owner, model and settings share one decoder and take turns on it; another owner gets its
// own. A new decoder loads on its worker thread, so this returns without waiting for the model.
std::shared_ptr<SpeechEngine> PocketSphinxBackend::create(const QString& localeId)
{
    if (!servesLocale(localeId))
        return nullptr;
    const auto paths = modelFor(localeId, m_modelRoot);
    // Held over both the lookup and the insertion, so two callers cannot load the same model
    // twice.
    std::lock_guard lock(decodersMutex());
    auto& slot = decoders()[m_owner + QLatin1Char('|') + paths->hmm + QLatin1Char('|') + m_settings.key()];
    if (!slot)
        slot = std::make_shared<PocketSphinxDecoder>(*paths, m_recipe, m_settings);
    m_last = slot;
    return std::make_shared<PocketSphinxEngine>(slot, paths->hmm);
}

// Covers only the decoder handed out last; before the first create() there is nothing to wait for.
bool PocketSphinxBackend::waitUntilIdle(int timeoutMs) const
{
    return !m_last || m_last->waitUntilIdle(timeoutMs);
}

std::shared_ptr<SpeechBackend> makeSystemSpeechBackend(const QString& owner)
{
    return std::make_shared<PocketSphinxBackend>(owner);
}

// Its own owner name keeps dictation on a separate decoder, so it does not queue behind page
// reading.
std::shared_ptr<SpeechBackend> makeDictationSpeechBackend()
{
    return std::make_shared<PocketSphinxBackend>(QStringLiteral("dictation"),
                                                 PocketSphinxBackend::defaultModelRoot(),
                                                 PageLanguageModelRecipe{}, DecoderSettings::dictation());
}
