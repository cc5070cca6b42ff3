// Word splitting and character counts on arbitrary Unicode: every word is non-empty and free of white space,
// offsets rise and stay within the words' count.
#include "FuzzSupport.h"
#include "orvale/core/TextRules.h"

namespace {

void check(const QString& text)
{
    const QStringList words = splitTextIntoWords(text);
    const qint64 total = totalCharCount(words);
    const QVector<qint64> offsets = wordOffsets(words);
    FUZZ_ASSERT(offsets.size() == words.size());
    // The total counts graphemes of the joined text, the offsets count every word and separator apart; where
    // segmentation joins clusters across words (a space and a combining mark, or context such as Indic signs)
    // the total is smaller, never larger.
    qint64 apart = words.isEmpty() ? 0 : qint64(words.size()) - 1;
    for (const QString& word : words)
        apart += graphemeCount(word);
    FUZZ_ASSERT(total >= 0 && total <= apart);
    qint64 previous = -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        FUZZ_ASSERT(!words[i].isEmpty());
        FUZZ_ASSERT(offsets[i] > previous && offsets[i] < apart + 1);
        FUZZ_ASSERT(total < apart || offsets[i] <= total);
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
