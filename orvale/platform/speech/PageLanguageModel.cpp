#include "orvale/platform/speech/PageLanguageModel.h"

#include <QHash>
#include <QMap>

#include <cmath>

namespace {

double log10p(double p)
{
    return p > 0 ? std::log10(p) : -99.0;
}

QString num(double v)
{
    return QString::number(v, 'f', 6);
}

using Counts = QHash<QString, QHash<QString, double>>; // history -> word -> count

// One order of the model: the discounted probability of each word after each history, and
// the back-off weight that gives what the discount left over to the order below.
struct Order {
    QHash<QString, QHash<QString, double>> p;
    QHash<QString, double> alpha;

    qsizetype size() const
    {
        qsizetype n = 0;
        for (const auto& h : p)
            n += h.size();
        return n;
    }
};

// lower(v, w): the order below's probability of w after v, the history less its first word.
template <typename Lower> Order discounted(const Counts& counts, double d, Lower lower)
{
    Order order;
    for (auto h = counts.constBegin(); h != counts.constEnd(); ++h) {
        double count = 0;
        for (double c : *h)
            count += c;
        const QString v = h.key().section(QLatin1Char(' '), 1, 1);
        double seenLower = 0, kept = 0;
        for (auto w = h->constBegin(); w != h->constEnd(); ++w) {
            const double p = (w.value() - d) / count;
            order.p[h.key()][w.key()] = p;
            kept += p;
            seenLower += lower(v, w.key());
        }
        order.alpha[h.key()] = seenLower < 1.0 - 1e-9 ? (1.0 - kept) / (1.0 - seenLower) : 1.0;
    }
    return order;
}

// The order's lines; each n-gram that is also a history of the order above carries its weight.
void write(QString& out, const Order& order, const QHash<QString, double>* above)
{
    for (auto h = order.p.constBegin(); h != order.p.constEnd(); ++h)
        for (auto w = h->constBegin(); w != h->constEnd(); ++w) {
            const QString gram = h.key() + QLatin1Char(' ') + w.key();
            out += num(log10p(w.value())) + QLatin1Char(' ') + gram;
            if (above && above->contains(gram))
                out += QLatin1Char(' ') + num(log10p(above->value(gram)));
            out += QLatin1Char('\n');
        }
}

} // namespace

// A closing quote or bracket may follow the full stop, question or exclamation mark.
bool endsSentence(const QString& word)
{
    qsizetype end = word.size();
    while (end > 0 && (word.at(end - 1) == QLatin1Char('"') || word.at(end - 1) == QLatin1Char('\'') ||
                       word.at(end - 1) == QLatin1Char(')') || word.at(end - 1) == QChar(0x201D) ||
                       word.at(end - 1) == QChar(0x2019)))
        --end;
    if (end == 0)
        return false;
    const QChar last = word.at(end - 1);
    return last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?');
}

QByteArray buildPageLanguageModel(const QStringList& tokens, PageLanguageModelRecipe recipe,
                                  const QList<qsizetype>& sentenceStarts)
{
    const QString bos = QStringLiteral("<s>"), eos = QStringLiteral("</s>");
    QStringList seq;
    seq.reserve(tokens.size() + 2);
    seq.append(bos);
    for (const QString& t : tokens)
        if (!t.isEmpty())
            seq.append(t);
    seq.append(eos);
    const double d = recipe.discount;

    QMap<QString, double> uni; // counts of predicted words
    Counts bi;                 // "v" -> word -> count
    Counts tri;                // "u v" -> word -> count
    for (qsizetype i = 1; i < seq.size(); ++i) {
        uni[seq[i]] += 1;
        bi[seq[i - 1]][seq[i]] += 1;
        if (i >= 2)
            tri[seq[i - 2] + QLatin1Char(' ') + seq[i - 1]][seq[i]] += 1;
    }
    // A new utterance begins after a pause, mostly at a sentence: each sentence may follow <s>; the
    // page's own start stays as likely as all of them together, since a new task begins where the
    // reader was last heard.
    if (recipe.sentenceStarts && !sentenceStarts.isEmpty() && seq.size() > 3) {
        qsizetype added = 0;
        for (qsizetype start : sentenceStarts) {
            const qsizetype i = start + 1; // seq holds <s> first
            if (i < 2 || i + 1 >= seq.size())
                continue;
            bi[bos][seq[i]] += 1;
            tri[bos + QLatin1Char(' ') + seq[i]][seq[i + 1]] += 1;
            ++added;
        }
        if (added > 1) {
            bi[bos][seq[1]] += double(added - 1);
            tri[bos + QLatin1Char(' ') + seq[1]][seq[2]] += double(added - 1);
        }
    }
    double total = 0;
    for (double c : uni)
        total += c;
    auto pUni = [&](const QString& w) { return uni.value(w) / total; };

    const Order bigrams = discounted(bi, d, [&](const QString&, const QString& w) { return pUni(w); });
    auto pBo = [&](const QString& v, const QString& w) {
        const auto h = bigrams.p.constFind(v);
        if (h != bigrams.p.constEnd()) {
            const auto it = h->constFind(w);
            if (it != h->constEnd())
                return *it;
            return bigrams.alpha.value(v, 1.0) * pUni(w);
        }
        return pUni(w);
    };
    const Order trigrams = discounted(tri, d, pBo);

    QString out;
    out += QStringLiteral("\\data\\\nngram 1=%1\nngram 2=%2\nngram 3=%3\n\n\\1-grams:\n")
               .arg(uni.size() + (uni.contains(bos) ? 0 : 1))
               .arg(bigrams.size())
               .arg(trigrams.size());
    if (!uni.contains(bos))
        out += QStringLiteral("-99.000000 <s> %1\n").arg(num(log10p(bigrams.alpha.value(bos, 1.0))));
    for (auto w = uni.constBegin(); w != uni.constEnd(); ++w) {
        out += num(log10p(pUni(w.key()))) + QLatin1Char(' ') + w.key();
        if (bigrams.alpha.contains(w.key()))
            out += QLatin1Char(' ') + num(log10p(bigrams.alpha.value(w.key())));
        out += QLatin1Char('\n');
    }
    out += QStringLiteral("\n\\2-grams:\n");
    write(out, bigrams, &trigrams.alpha);
    out += QStringLiteral("\n\\3-grams:\n");
    write(out, trigrams, nullptr);
    out += QStringLiteral("\n\\end\\\n");
    return out.toUtf8();
}
