#pragma once

#include "orvale/platform/speech/PageLanguageModel.h"
#include "orvale/platform/speech/SpeechEngine.h"

#include <QString>

#include <memory>

class PocketSphinxDecoder;

// Where the installed acoustic models live and which locales they serve.
struct SpeechModelPaths {
    QString locale;        // "en-US"
    QString hmm;           // acoustic model folder
    QString dictionary;    // pronunciation dictionary
    QString languageModel; // the model's own language model, for open dictation
};

// How a decoder is set up. Each owner keeps one kind: the reading decodes with a model of the
// page, dictation with the model's general language model.
struct DecoderSettings {
    bool generalModel = false;
    // The second and third passes: better final text, slower utterance ends.
    bool fwdflat = false;
    bool bestpath = false;
    // The page model's weight against the acoustic scores, and the faint noise added to the
    // decoder's input (dBFS; far quieter input derails the decoder). Both chosen on the tracking
    // benchmark's tuning half, in the middle of the range where every reading tracks to its end.
    double languageWeight = 12;
    double noiseFloorDbfs = -55.0;
    // How far steady background noise is lowered before decoding, while it is loud, in dB (0: not
    // at all). A voice 10 dB above noise is heard far better; more suppression hears it a little
    // better still but clean speech worse. Chosen on the tracking benchmark's tuning half.
    int noiseSuppressionDb = 10;
    // Frames of 10 ms of silence that end an utterance; its final passes run then.
    int vadPostSpeech = 50;
    // Unbroken speech ends an utterance after this long, to bound the decoder's memory. A page's
    // utterances outlast the recogniser's 55 s restart, so none is cut mid-word: the words after
    // such a cut lose the page model's context and stall the position.
    double utteranceLimitSeconds = 60;
    // The search's beams (state and phone). A page model has a few hundred words, so a beam far
    // wider than the decoder's own (1e-48) costs nothing measurable and keeps paths that a
    // misheard word would otherwise prune; the general model keeps the decoder's own.
    double beam = 1e-80;
    // Gaussians of each mixture scored per frame. One more than the decoder's own 4 recognises a
    // voice that is hard to hear (an accent, noise) better, for about a tenth more of the decoder's
    // time; more let ad-libs be heard as page words. Chosen on the tracking benchmark's tuning half.
    int topGaussians = 5;
    // Frames of 10 ms that the search's phone lookahead runs ahead of it, which delays every partial
    // result by as long. Without it each word is placed about 0.05 s sooner at the same speed.
    // Chosen on the tracking benchmark's tuning half.
    int phoneLookaheadFrames = 0;
    // Entries of the decoder's back-pointer table at the start. The library aborts (a failed
    // assertion) when a partial result is asked for just as the table has filled up to a size
    // it is about to outgrow; a table that no utterance outgrows never gets there. A 30 s
    // utterance of a page or of dictation uses at most 20,000 in the benchmarks.
    int backpointerTableSize = 65536;

    // Whether the utterance ends now: at the end of a pause, or at the limit.
    bool endsUtterance(double utteranceSeconds, bool pauseEnded) const
    {
        return pauseEnded || utteranceSeconds > utteranceLimitSeconds;
    }

    static DecoderSettings page();
    static DecoderSettings dictation();
    QString key() const;
};

class PocketSphinxBackend : public SpeechBackend {
public:
    // The recipe of the page model may be varied by the tracking benchmark while tuning; dictation
    // passes settings of its own.
    explicit PocketSphinxBackend(QString owner, QString modelRoot = defaultModelRoot(),
                                 PageLanguageModelRecipe recipe = {},
                                 DecoderSettings settings = DecoderSettings::page());
    std::shared_ptr<SpeechEngine> create(const QString& localeId) override;
    QStringList supportedLocales() const override;
    bool servesLocale(const QString& localeId) const override;

    static QString defaultModelRoot();
    // The model for a locale: same language and region first, then the same language.
    static std::optional<SpeechModelPaths> modelFor(const QString& localeId, const QString& modelRoot);
    // Blocks until the owner's decoder has decoded every buffer it was given and handed on
    // its reports (lockstep drivers); false on timeout.
    bool waitUntilIdle(int timeoutMs) const;

private:
    QString m_owner;
    QString m_modelRoot;
    PageLanguageModelRecipe m_recipe;
    DecoderSettings m_settings;
    std::shared_ptr<PocketSphinxDecoder> m_last;
};
