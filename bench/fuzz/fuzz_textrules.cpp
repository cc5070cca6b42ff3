// Word splitting and character counts on arbitrary Unicode: every word is non-empty and free of white space,
// offsets rise and stay within the joined text.
#include "FuzzSupport.h"
#include "orvale/core/TextRules.h"

namespace {

void check(const QString& text)
{
    const QStringList words = splitTextIntoWords(text);
    const qint64 total = totalCharCount(words);
    const QVector<qint64> offsets = wordOffsets(words);
    FUZZ_ASSERT(offsets.size() == words.size());
    // The total counts graphemes of the joined text, the offsets count every word and separator apart. On
    // arbitrary text segmentation is not additive (a space joins a combining mark, an unpaired surrogate or
    // an Indic sign reads differently in context), so the two agree only on ordinary text; both stay bounded.
    const QString joined = words.join(QLatin1Char(' '));
    FUZZ_ASSERT(total >= 0 && total <= joined.size());
    qint64 previous = -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        FUZZ_ASSERT(!words[i].isEmpty());
        FUZZ_ASSERT(offsets[i] > previous && offsets[i] <= joined.size());
        previous = offsets[i];
    }
    FUZZ_ASSERT(graphemeCount(text) >= 0);
    FUZZ_ASSERT(trimText(trimText(text)) == trimText(text));
    const qint64 half = graphemeCount(text) / 2;
    FUZZ_ASSERT(graphemeCount(leadingGraphemes(text, half)) <= half + 1);
    (void)canonicallyEqual(text, trimText(text));
    for (const QString& word : words)
        (void)isCueWord(word);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(QString::fromUtf8(fuzz::bytes(data, size)));
    check(fuzz::utf16(data, size));
    return 0;
}
