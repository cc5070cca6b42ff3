#include "orvale/platform/speech/SpokenNumbers.h"

namespace {

const char* const ones[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                            "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                            "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const tens[] = {"",      "",      "twenty",  "thirty", "forty",
                            "fifty", "sixty", "seventy", "eighty", "ninety"};

// 0 < n < 100.
QString belowHundred(int n)
{
    if (n < 20)
        return QString::fromLatin1(ones[n]);
    const QString t = QString::fromLatin1(tens[n / 10]);
    return n % 10 ? t + QLatin1Char(' ') + QString::fromLatin1(ones[n % 10]) : t;
}

// 0 < n < 1000; "and" before the last part as British speakers say it.
QString belowThousand(int n, bool withAnd)
{
    if (n < 100)
        return belowHundred(n);
    QString out = QString::fromLatin1(ones[n / 100]) + QStringLiteral(" hundred");
    if (n % 100)
        out += (withAnd ? QStringLiteral(" and ") : QStringLiteral(" ")) + belowHundred(n % 100);
    return out;
}

QString cardinal(qint64 n, bool withAnd)
{
    if (n == 0)
        return QStringLiteral("zero");
    QStringList parts;
    const qint64 millions = n / 1000000;
    const int thousands = int((n / 1000) % 1000);
    const int rest = int(n % 1000);
    if (millions)
        parts.append(belowThousand(int(millions), withAnd) + QStringLiteral(" million"));
    if (thousands)
        parts.append(belowThousand(thousands, withAnd) + QStringLiteral(" thousand"));
    if (rest) {
        if (withAnd && rest < 100 && !parts.isEmpty())
            parts.append(QStringLiteral("and ") + belowHundred(rest));
        else
            parts.append(belowThousand(rest, withAnd));
    }
    return parts.join(QLatin1Char(' '));
}

// A four-digit number read in pairs, as years are: 1984 "nineteen eighty four", 2007 "twenty oh
// seven", 1900 "nineteen hundred"; none where that is not said (2000, or below 1100).
QString asPairs(int n)
{
    if (n < 1100 || n > 9999 || n % 1000 == 0)
        return {};
    const int high = n / 100;
    const int low = n % 100;
    if (high % 10 == 0 && low == 0)
        return {};
    const QString first = belowHundred(high);
    if (low == 0)
        return first + QStringLiteral(" hundred");
    if (low < 10)
        return first + QStringLiteral(" oh ") + QString::fromLatin1(ones[low]);
    return first + QLatin1Char(' ') + belowHundred(low);
}

// A four-digit number in hundreds: 1984 "nineteen hundred (and) eighty four", as some read
// years and most read amounts like 4500; none where the hundreds digit is zero (2005).
QString asHundreds(int n, bool withAnd)
{
    const int high = n / 100;
    const int low = n % 100;
    if (n < 1100 || n > 9999 || high % 10 == 0 || low == 0)
        return {};
    return belowHundred(high) + (withAnd ? QStringLiteral(" hundred and ") : QStringLiteral(" hundred ")) +
           belowHundred(low);
}

} // namespace

QStringList spokenNumberForms(const QString& digits)
{
    if (digits.isEmpty() || digits.size() > 9)
        return {};
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    const qint64 n = digits.toLongLong();
    QStringList forms;
    auto add = [&forms](const QString& form) {
        if (!form.isEmpty() && !forms.contains(form))
            forms.append(form);
    };
    // Years of this and the last centuries are said in pairs far more often than in full.
    if (digits.size() == 4 && digits.front() != QLatin1Char('0')) {
        const int year = int(n);
        if (year >= 2010 || year < 2000)
            add(asPairs(year));
        add(cardinal(n, false));
        add(cardinal(n, true));
        add(asPairs(year));
        add(asHundreds(year, false));
        add(asHundreds(year, true));
        return forms;
    }
    add(cardinal(n, false));
    add(cardinal(n, true));
    return forms;
}
