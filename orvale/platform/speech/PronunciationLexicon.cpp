/*
 * Turns words of a page into phone strings: the dictionary is tried first, then rules for numbers
 * and compound words, then the espeak-ng synthesiser. Loading keeps the file as one block of bytes
 * and sorts entries that point into it, so a lookup is a binary search over those bytes.
 * Synthesiser output arrives as IPA and is mapped to the same phones through a fixed table.
 * Lookups compare bytes and so are case-sensitive, which makes the lower-casing in decoderToken
 * matter. Load must succeed before dictionary words are found; without it only the synthesiser
 * gives results.
 */
#include "orvale/platform/speech/PronunciationLexicon.h"

#include "orvale/platform/speech/SpokenNumbers.h"

#include <QFile>
#include <QRegularExpression>

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

namespace {

// Keys carry no stress or length marks, because phonesFromIpa strips those before it looks here. A
// value may hold two phones separated by a space. Keys are at most three UTF-16 units long, and
// the piecewise search in phonesFromIpa relies on that limit.
const QHash<QString, QString>& ipaTable()
{
    static const QHash<QString, QString> table = {
        {"ə", "AH"},    {"ʌ", "AH"},      {"ɐ", "AH"},      {"æ", "AE"},    {"a", "AE"},    {"ɑ", "AA"},
        {"ɒ", "AA"},    {"ɔ", "AO"},      {"ɛ", "EH"},      {"e", "EH"},    {"eɪ", "EY"},   {"ɪ", "IH"},
        {"ᵻ", "IH"},    {"i", "IY"},      {"oʊ", "OW"},     {"o", "OW"},    {"əʊ", "OW"},   {"ʊ", "UH"},
        {"u", "UW"},    {"aɪ", "AY"},     {"aʊ", "AW"},     {"ɔɪ", "OY"},   {"ɜ", "ER"},    {"ɚ", "ER"},
        {"ɝ", "ER"},    {"əl", "AH L"},   {"ɪɹ", "IH R"},   {"ɛɹ", "EH R"}, {"ʊɹ", "UH R"}, {"ɔɹ", "AO R"},
        {"ɑɹ", "AA R"}, {"aɪɚ", "AY ER"}, {"aɪə", "AY ER"}, {"b", "B"},     {"d", "D"},     {"f", "F"},
        {"ɡ", "G"},     {"g", "G"},       {"h", "HH"},      {"k", "K"},     {"l", "L"},     {"m", "M"},
        {"n", "N"},     {"p", "P"},       {"s", "S"},       {"t", "T"},     {"v", "V"},     {"w", "W"},
        {"z", "Z"},     {"ŋ", "NG"},      {"θ", "TH"},      {"ð", "DH"},    {"ʃ", "SH"},    {"ʒ", "ZH"},
        {"tʃ", "CH"},   {"dʒ", "JH"},     {"ɹ", "R"},       {"r", "R"},     {"j", "Y"},     {"ɾ", "D"},
        {"ʔ", "T"},     {"x", "K"},       {"ɬ", "L"},       {"ç", "HH"},    {"ʍ", "W"},     {"n̩", "AH N"},
        {"l̩", "AH L"}};
    return table;
}

std::mutex& synthMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

// Returns false when the file can't be opened, is too large for 32-bit offsets, or yields no
// entry. Old entries are dropped first, since they are offsets into the text about to be replaced.
bool PronunciationLexicon::load(const QString& dictionaryPath)
{
    QFile file(dictionaryPath);
    m_entries.clear();
    if (!file.open(QIODevice::ReadOnly) || file.size() >= std::numeric_limits<quint32>::max())
        return false;
    m_text = file.readAll();
    const char* text = m_text.constData();
    const auto size = quint32(m_text.size());
    for (quint32 line = 0; line < size;) {
        const auto* newline = static_cast<const char*>(std::memchr(text + line, '\n', size - line));
        const quint32 end = newline ? quint32(newline - text) : size;
        const auto* space = static_cast<const char*>(std::memchr(text + line, ' ', end - line));
        // Blank lines, lines without a space and lines that start with one are skipped.
        if (space && space > text + line) {
            // For "read(2) R EH D" at offset 0 the space is at 7 and the bracket at 4, so the word
            // is the 4 bytes "read" and the phones are the 6 bytes from offset 8. Both readings of
            // "read" thus share one key.
            Entry entry{.word = line, .wordLength = quint32(space - text) - line};
            // An alternative pronunciation is listed as word(2).
            if (const auto* paren = static_cast<const char*>(std::memchr(text + line, '(', entry.wordLength));
                paren && paren > text + line)
                entry.wordLength = quint32(paren - text) - line;
            entry.phones = quint32(space - text) + 1;
            entry.phonesLength = end - entry.phones;
            m_entries.push_back(entry);
        }
        // A last line without a newline has end equal to size, so this steps past the end and
        // stops the loop; the size check above keeps the sum from wrapping.
        line = end + 1;
    }
    // Stable: a word's main pronunciation comes first in the file and stays first.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [this](const Entry& a, const Entry& b) { return wordOf(a) < wordOf(b); });
    return !m_entries.empty();
}

// The view points into m_text and is valid only until the next load.
std::string_view PronunciationLexicon::wordOf(const Entry& entry) const
{
    return {m_text.constData() + entry.word, entry.wordLength};
}

QStringList PronunciationLexicon::lookup(const QString& word) const
{
    const QByteArray key = word.toUtf8();
    const std::string_view wanted(key.constData(), size_t(key.size()));
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), wanted,
                               [this](const Entry& e, std::string_view w) { return wordOf(e) < w; });
    // Equal words are adjacent after the sort, so the run starting at the lower bound holds all
    // their pronunciations. An unknown word gives an empty list.
    QStringList phones;
    for (; it != m_entries.end() && wordOf(*it) == wanted; ++it)
        phones.append(
            QString::fromUtf8(m_text.constData() + it->phones, qsizetype(it->phonesLength)).simplified());
    return phones;
}

QStringList PronunciationLexicon::pronounce(const QString& token) const
{
    if (token.isEmpty())
        return {};
    const QStringList known = lookup(token);
    if (!known.isEmpty())
        return known;
    // A number gets each way it is commonly said, spelled from the dictionary's words.
    const QStringList forms = spokenNumberForms(token);
    if (!forms.isEmpty()) {
        QStringList numbers;
        for (const QString& form : forms) {
            QStringList phones;
            // One word missing from the dictionary discards the whole form, so no number is left
            // half spoken. If every form fails, the token falls through to the steps below.
            for (const QString& word : form.split(QLatin1Char(' '))) {
                const QStringList p = lookup(word);
                if (p.isEmpty()) {
                    phones.clear();
                    break;
                }
                phones.append(p.first());
            }
            if (!phones.isEmpty() && !numbers.contains(phones.join(' ')))
                numbers.append(phones.join(' '));
        }
        if (!numbers.isEmpty())
            return numbers;
    }
    // Hyphens and the underscores that decoderToken puts in place of spaces both split here, while
    // apostrophes stay: "well-known" is looked up as "well" and "known". If a part is unknown, the
    // synthesiser gets the whole token instead.
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}']+"));
    const QStringList parts = token.split(separators, Qt::SkipEmptyParts);
    if (parts.size() > 1) {
        QStringList joined;
        for (const QString& part : parts) {
            const QStringList p = lookup(part);
            if (p.isEmpty()) {
                joined.clear();
                break;
            }
            joined.append(p.first());
        }
        if (!joined.isEmpty())
            return {joined.join(' ')};
    }
    const QString phones = phonesFromSynthesizer(token);
    return phones.isEmpty() ? QStringList() : QStringList{phones};
}

QString PronunciationLexicon::phonesFromSynthesizer(const QString& text)
{
    // espeak-ng keeps global state, so setup and conversion both run under one lock.
    std::lock_guard lock(synthMutex());
    // Setup runs once per process, and a failure is remembered rather than retried.
    static const bool ready = [] {
        if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) < 0)
            return false;
        return espeak_SetVoiceByName("en-us") == EE_OK;
    }();
    if (!ready)
        return {};
    const QByteArray utf8 = text.toUtf8();
    // Each call converts one stretch of text and moves the cursor on, setting it to null at the
    // end. It points into utf8, which must outlive the loop.
    const void* cursor = utf8.constData();
    QString ipa;
    while (cursor) {
        // Asks for IPA with "_" between phonemes, the separator phonesFromIpa splits on.
        const char* phonemes = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, 0x02 | ('_' << 8));
        if (!phonemes)
            break;
        ipa += QString::fromUtf8(phonemes) + QLatin1Char(' ');
    }
    return phonesFromIpa(ipa);
}

QString PronunciationLexicon::phonesFromIpa(const QString& ipa)
{
    QString cleaned = ipa;
    // Removes the primary and secondary stress marks and the long and half-long marks, so that
    // "ɜː" finds the entry for "ɜ".
    cleaned.remove(QChar(0x02C8)).remove(QChar(0x02CC)).remove(QChar(0x02D0)).remove(QChar(0x02D1));
    static const QRegularExpression separators(QStringLiteral("[_\\s]+"));
    const QStringList phonemes = cleaned.split(separators, Qt::SkipEmptyParts);
    const auto& table = ipaTable();
    QStringList phones;
    for (const QString& phoneme : phonemes) {
        const auto direct = table.constFind(phoneme);
        if (direct != table.constEnd()) {
            phones.append(*direct);
            continue;
        }
        // Longest known pieces, left to right; unknown marks are dropped.
        qsizetype i = 0;
        while (i < phoneme.size()) {
            qsizetype taken = 0;
            // Longest first, or "aɪ" would come out as AE IH instead of AY. A phoneme "aɪɚz" gives
            // "AY ER" from its first three units, then Z.
            for (qsizetype len = std::min<qsizetype>(3, phoneme.size() - i); len > 0; --len) {
                const auto it = table.constFind(phoneme.mid(i, len));
                if (it != table.constEnd()) {
                    phones.append(*it);
                    taken = len;
                    break;
                }
            }
            i += taken ? taken : 1;
        }
    }
    return phones.join(' ');
}

QString decoderToken(const QString& word)
{
    // A bracketed stage direction is not read aloud.
    if (word.startsWith(QLatin1Char('[')) && word.endsWith(QLatin1Char(']')))
        return {};
    const QString lower = word.toLower();
    qsizetype begin = 0, end = lower.size();
    // Combining marks count as speakable, so a final accent stored as a separate character isn't
    // trimmed off its letter.
    auto speakable = [](QChar c) { return c.isLetterOrNumber() || c.isMark(); };
    while (begin < end && !speakable(lower.at(begin)))
        ++begin;
    while (end > begin && !speakable(lower.at(end - 1)))
        --end;
    QString token = lower.mid(begin, end - begin);
    // The decoder's word must be a single token, so inner spaces become underscores: "New York,"
    // turns into "new_york".
    for (QChar& c : token)
        if (c.isSpace())
            c = QLatin1Char('_');
    return token;
}
