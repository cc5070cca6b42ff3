#include "orvale/platform/speech/PocketSphinxEngine.h"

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
#include <thread>

namespace {

constexpr double backlogLimitSeconds = 3.0;
constexpr double utteranceLimitSeconds = 30.0;

// An anonymous in-memory file that the decoder can open by path: nothing of the page reaches
// the disk.
class MemoryFile {
public:
    explicit MemoryFile(const QByteArray& content)
    {
        m_fd = memfd_create("orvale-model", MFD_CLOEXEC);
        if (m_fd < 0)
            return;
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
    QByteArray path() const { return QByteArray("/proc/self/fd/") + QByteArray::number(m_fd); }

private:
    int m_fd = -1;
};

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
        const qsizetype paren = w.indexOf(QLatin1Char('('));
        if (paren > 0)
            w.truncate(paren);
        words.append(w.replace(QLatin1Char('_'), QLatin1Char(' ')));
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

struct PocketSphinxTaskState {
    std::shared_ptr<RecognitionRequest> request;
    RecognitionHandler handler;
    std::mutex reportMutex;
    std::atomic<bool> cancelled{false};

    void report(std::optional<QString> text, std::optional<RecognitionError> error)
    {
        std::lock_guard lock(reportMutex);
        if (!cancelled && handler)
            handler(std::move(text), error);
    }
};

// One decoder with its worker thread; tasks run on it one after another.
class PocketSphinxDecoder : public std::enable_shared_from_this<PocketSphinxDecoder> {
public:
    PocketSphinxDecoder(SpeechModelPaths paths, DecoderSettings settings)
        : m_paths(std::move(paths)), m_settings(settings)
    {
        m_worker = std::thread([this]() { run(); });
    }
    ~PocketSphinxDecoder()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_worker.join();
        if (m_ps)
            ps_free(m_ps);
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

    void wake()
    {
        {
            std::lock_guard lock(m_mutex);
        }
        m_wake.notify_all();
    }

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
    void run()
    {
        load();
        for (;;) {
            std::shared_ptr<PocketSphinxTaskState> task;
            {
                std::unique_lock lock(m_mutex);
                for (;;) {
                    while (!m_tasks.empty() && m_tasks.front()->cancelled)
                        m_tasks.pop_front();
                    if (m_quit)
                        return;
                    if (!m_tasks.empty())
                        break;
                    m_waiting = true;
                    m_idle.notify_all();
                    m_wake.wait(lock);
                    m_waiting = false;
                }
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
        err_set_logfp(nullptr);
        if (m_settings.generalModel)
            loadGeneral();
        else
            loadForPages();
    }

    void loadForPages()
    {
        MemoryFile seed(QByteArray("a AH\n"));
        if (seed.isValid())
            m_ps = initDecoder(seed.path(), {});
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

    ps_decoder_t* initDecoder(const QByteArray& dictionary, const QByteArray& languageModel)
    {
        const QByteArray hmm = m_paths.hmm.toUtf8();
        const QByteArray weight = QByteArray::number(m_settings.languageWeight);
        const char* fwdflat = m_settings.fwdflat ? "yes" : "no";
        const char* bestpath = m_settings.bestpath ? "yes" : "no";
        cmd_ln_t* config =
            languageModel.isEmpty()
                ? cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict",
                              dictionary.constData(), "-fwdflat", fwdflat, "-bestpath", bestpath, "-lw",
                              weight.constData(), "-logfn", "/dev/null", nullptr)
                : cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict",
                              dictionary.constData(), "-lm", languageModel.constData(), "-fwdflat", fwdflat,
                              "-bestpath", bestpath, "-lw", weight.constData(), "-logfn", "/dev/null",
                              nullptr);
        if (!config)
            return nullptr;
        ps_decoder_t* ps = ps_init(config);
        cmd_ln_free_r(config);
        return ps;
    }

    bool prepareSearch(const RecognitionRequest& request)
    {
        if (m_settings.generalModel)
            return true;
        return setLanguage(request.contextText());
    }

    bool setLanguage(const QString& contextText)
    {
        QStringList tokens;
        for (const QString& word : contextText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString token = decoderToken(word);
            if (!token.isEmpty())
                tokens.append(token);
        }
        const QString key = tokens.join(QLatin1Char(' '));
        if (m_hasLanguage && key == m_languageKey)
            return true;
        QStringList known;
        QSet<QString> seen;
        for (const QString& token : tokens) {
            if (seen.contains(token)) {
                known.append(token);
                continue;
            }
            seen.insert(token);
            const QByteArray utf8 = token.toUtf8();
            if (char* phones = ps_lookup_word(m_ps, utf8.constData())) {
                ckd_free(phones);
                known.append(token);
                continue;
            }
            const QStringList prons = m_lexicon.pronounce(token);
            bool added = false;
            for (qsizetype i = 0; i < prons.size(); ++i) {
                const QByteArray name = i == 0 ? utf8 : utf8 + '(' + QByteArray::number(i + 1) + ')';
                added =
                    ps_add_word(m_ps, name.constData(), prons[i].toUtf8().constData(), FALSE) >= 0 || added;
            }
            if (added)
                known.append(token);
        }
        // Words that could be given no pronunciation are left out of the model.
        QStringList usable;
        for (const QString& t : known) {
            char* phones = ps_lookup_word(m_ps, t.toUtf8().constData());
            if (phones) {
                ckd_free(phones);
                usable.append(t);
            }
        }
        MemoryFile arpa(buildPageLanguageModel(usable));
        if (!arpa.isValid())
            return false;
        ngram_model_t* lm =
            ngram_model_read(ps_get_config(m_ps), arpa.path().constData(), NGRAM_ARPA, ps_get_logmath(m_ps));
        if (!lm)
            return false;
        const QByteArray name = m_searchFlip ? "page1" : "page0";
        const int set = ps_set_lm(m_ps, name.constData(), lm);
        ngram_model_free(lm);
        if (set < 0 || ps_set_search(m_ps, name.constData()) < 0)
            return false;
        m_searchFlip = !m_searchFlip;
        m_languageKey = key;
        m_hasLanguage = true;
        return true;
    }

    void runTask(PocketSphinxTaskState& task)
    {
        RecognitionRequest& request = *task.request;
        if (!m_available) {
            task.report(std::nullopt, RecognitionError{RecognitionErrorCode::modelUnavailable});
            return;
        }
        if (!prepareSearch(request) || ps_start_utt(m_ps) < 0) {
            task.report(std::nullopt, RecognitionError{RecognitionErrorCode::decoderFailed});
            return;
        }
        const bool partials = request.shouldReportPartialResults();
        QString committed, last;
        bool inSpeech = false;
        double utteranceSeconds = 0;
        m_resampler.reset(0);
        std::vector<int16_t> pcm;
        auto transcription = [&]() {
            const QString current = cleanTranscription(ps_get_hyp(m_ps, nullptr));
            if (committed.isEmpty())
                return current;
            return current.isEmpty() ? committed : committed + QLatin1Char(' ') + current;
        };
        auto endUtterance = [&]() -> bool {
            if (ps_end_utt(m_ps) < 0)
                return false;
            committed = transcription();
            return true;
        };
        auto publish = [&](const QString& text) {
            if (text != last) {
                last = text;
                task.report(text, std::nullopt);
            }
        };
        for (;;) {
            if (task.cancelled) {
                ps_end_utt(m_ps);
                return;
            }
            if (request.queuedSeconds() > backlogLimitSeconds) {
                request.clearQueue();
                ps_end_utt(m_ps);
                task.report(std::nullopt, RecognitionError{RecognitionErrorCode::fellBehind});
                std::lock_guard lock(task.reportMutex);
                task.cancelled = true;
                return;
            }
            std::deque<RecognitionRequest::Chunk> chunks = request.takeChunks();
            if (chunks.empty()) {
                if (request.ended()) {
                    if (!endUtterance()) {
                        task.report(std::nullopt, RecognitionError{RecognitionErrorCode::decoderFailed});
                        return;
                    }
                    publish(committed);
                    return;
                }
                std::unique_lock lock(m_mutex);
                if (task.cancelled || m_quit || request.queuedSeconds() > 0 || request.ended())
                    continue;
                m_waiting = true;
                m_idle.notify_all();
                m_wake.wait_for(lock, std::chrono::milliseconds(200));
                m_waiting = false;
                if (m_quit)
                    return;
                continue;
            }
            for (const auto& chunk : chunks) {
                if (task.cancelled)
                    break;
                if (chunk.sampleRate != m_resampler.inputRate())
                    m_resampler.reset(chunk.sampleRate);
                pcm.clear();
                m_resampler.process(chunk.samples.data(), int(chunk.samples.size()), pcm);
                if (pcm.empty())
                    continue;
                if (ps_process_raw(m_ps, pcm.data(), pcm.size(), FALSE, FALSE) < 0) {
                    task.report(std::nullopt, RecognitionError{RecognitionErrorCode::decoderFailed});
                    return;
                }
                utteranceSeconds += double(pcm.size()) / Resampler::outputRate;
                const bool speech = ps_get_in_speech(m_ps);
                const bool pauseEnded = inSpeech && !speech;
                inSpeech = speech;
                if (pauseEnded || utteranceSeconds > utteranceLimitSeconds) {
                    if (!endUtterance() || ps_start_utt(m_ps) < 0) {
                        task.report(std::nullopt, RecognitionError{RecognitionErrorCode::decoderFailed});
                        return;
                    }
                    utteranceSeconds = 0;
                    inSpeech = false;
                }
                if (partials)
                    publish(transcription());
            }
            if (!partials && !committed.isEmpty())
                publish(committed);
        }
    }

    SpeechModelPaths m_paths;
    DecoderSettings m_settings;
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::shared_ptr<PocketSphinxTaskState>> m_tasks;
    bool m_quit = false;
    bool m_waiting = false;
    std::atomic<bool> m_available{true};
    ps_decoder_t* m_ps = nullptr;
    PronunciationLexicon m_lexicon;
    Resampler m_resampler;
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
    ~PocketSphinxTask() override { cancel(); }
    void cancel() override
    {
        {
            std::lock_guard lock(m_state->reportMutex);
            m_state->cancelled = true;
        }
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

std::map<QString, std::shared_ptr<PocketSphinxDecoder>>& decoders()
{
    static std::map<QString, std::shared_ptr<PocketSphinxDecoder>> map;
    return map;
}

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

DecoderSettings DecoderSettings::dictation()
{
    return {.generalModel = true, .fwdflat = true, .bestpath = true, .languageWeight = 6.5};
}

QString DecoderSettings::key() const
{
    return QStringLiteral("%1%2%3/%4")
        .arg(generalModel ? 'g' : 'p')
        .arg(fwdflat ? 'f' : '-')
        .arg(bestpath ? 'b' : '-')
        .arg(languageWeight);
}

PocketSphinxBackend::PocketSphinxBackend(QString owner, QString modelRoot, DecoderSettings settings)
    : m_owner(std::move(owner)), m_modelRoot(std::move(modelRoot)), m_settings(settings)
{
}

QString PocketSphinxBackend::defaultModelRoot()
{
    return QStringLiteral("/usr/share/pocketsphinx/model");
}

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
    for (const QString& dir : dirs)
        if (auto paths = modelFor(dir, m_modelRoot); paths && paths->hmm.endsWith(QLatin1Char('/') + dir))
            locales.append(paths->locale);
    return locales;
}

bool PocketSphinxBackend::servesLocale(const QString& localeId) const
{
    const auto paths = modelFor(localeId, m_modelRoot);
    return paths && (!m_settings.generalModel || QFileInfo::exists(paths->languageModel));
}

std::shared_ptr<SpeechEngine> PocketSphinxBackend::create(const QString& localeId)
{
    if (!servesLocale(localeId))
        return nullptr;
    const auto paths = modelFor(localeId, m_modelRoot);
    std::lock_guard lock(decodersMutex());
    auto& slot = decoders()[m_owner + QLatin1Char('|') + paths->hmm + QLatin1Char('|') + m_settings.key()];
    if (!slot)
        slot = std::make_shared<PocketSphinxDecoder>(*paths, m_settings);
    m_last = slot;
    return std::make_shared<PocketSphinxEngine>(slot, paths->hmm);
}

bool PocketSphinxBackend::waitUntilIdle(int timeoutMs) const
{
    return !m_last || m_last->waitUntilIdle(timeoutMs);
}

std::shared_ptr<SpeechBackend> makeSystemSpeechBackend(const QString& owner)
{
    return std::make_shared<PocketSphinxBackend>(owner);
}

std::shared_ptr<SpeechBackend> makeDictationSpeechBackend()
{
    return std::make_shared<PocketSphinxBackend>(
        QStringLiteral("dictation"), PocketSphinxBackend::defaultModelRoot(), DecoderSettings::dictation());
}
