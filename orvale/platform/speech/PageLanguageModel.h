#pragma once

#include <QByteArray>
#include <QStringList>

// A trigram model of one page, in ARPA text: absolute discounting with back-off, so that
// every order keeps some mass for words read out of order.
struct PageLanguageModelRecipe {
    double discount = 0.1;
    // Utterances, which the decoder ends at pauses, may also begin at the page's sentences.
    bool sentenceStarts = true;
};

// sentenceStarts: the indexes of tokens that begin a sentence after the first.
QByteArray buildPageLanguageModel(const QStringList& tokens, PageLanguageModelRecipe recipe = {},
                                  const QList<qsizetype>& sentenceStarts = {});

// Whether a page word ends a sentence.
bool endsSentence(const QString& word);
