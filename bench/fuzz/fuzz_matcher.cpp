// The matcher fed arbitrary transcriptions against a page: the first line is the page, each further line one
// partial result. The position stays within the page whatever it hears.
#include "FuzzSupport.h"
#include "orvale/core/TextRules.h"
#include "orvale/speech/SpeechMatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = QString::fromUtf8(fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return 0;
    for (MatcherRules rules : {MatcherRules::resynchronising, MatcherRules::original}) {
        SpeechMatcher matcher(rules);
        MatchState state{.sourceText = lines.first(), .recentMatchPositions = {}};
        const qint64 pageLength = graphemeCount(state.sourceText);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qint64 position = matcher.processSpokenText(state, lines[i]);
            FUZZ_ASSERT(position >= 0 && position <= pageLength);
            FUZZ_ASSERT(state.recognizedCharCount >= 0 && state.recognizedCharCount <= pageLength);
            // A new task starts where the reader is, as the recogniser does after a restart.
            if (lines[i].isEmpty())
                state.matchStartOffset = state.recognizedCharCount;
        }
    }
    return 0;
}
