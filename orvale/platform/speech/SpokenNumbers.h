#pragma once

#include <QString>
#include <QStringList>

// The ways people commonly say a number written in digits, most usual first, as lower-case words:
// "2027" → "twenty twenty seven", "two thousand twenty seven", "two thousand and twenty seven".
// Empty for a token that is not a whole number of at most nine digits.
QStringList spokenNumberForms(const QString& digits);
