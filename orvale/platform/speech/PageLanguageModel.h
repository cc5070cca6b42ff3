#pragma once

#include <QByteArray>
#include <QStringList>

// A trigram model of one page, in ARPA text: absolute discounting with back-off, so that
// every order keeps some mass for words read out of order.
struct PageLanguageModelRecipe {
    double discount = 0.1;
};

QByteArray buildPageLanguageModel(const QStringList& tokens, PageLanguageModelRecipe recipe = {});
