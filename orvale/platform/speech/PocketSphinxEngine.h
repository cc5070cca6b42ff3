#pragma once

#include "orvale/platform/speech/PageLanguageModel.h"
#include "orvale/platform/speech/SpeechEngine.h"

#include <QString>

#include <memory>

class PocketSphinxDecoder;

// Where the installed acoustic models live and which locales they serve.
struct SpeechModelPaths {
    QString locale;     // "en-US"
    QString hmm;        // acoustic model folder
    QString dictionary; // pronunciation dictionary
};

class PocketSphinxBackend : public SpeechBackend {
public:
    // The recipe of the page model may be varied by the tracking benchmark while tuning.
    explicit PocketSphinxBackend(QString owner, QString modelRoot = defaultModelRoot(),
                                 PageLanguageModelRecipe recipe = {});
    std::shared_ptr<SpeechEngine> create(const QString& localeId) override;
    QStringList supportedLocales() const override;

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
    std::shared_ptr<PocketSphinxDecoder> m_last;
};
