#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <string_view>
#include <vector>

// Pronunciations in the acoustic model's phone set: the model's dictionary first, and for
// words it lacks, espeak-ng's phonemes mapped onto the same phones.
class PronunciationLexicon {
public:
    bool load(const QString& dictionaryPath);
    bool isLoaded() const { return !m_entries.empty(); }
    // Every pronunciation of a dictionary word, main one first.
    QStringList lookup(const QString& word) const;
    // The pronunciations for a token of the page: the dictionary's, or those of its parts joined,
    // or the synthesiser's; empty when none can be made.
    QStringList pronounce(const QString& token) const;

    // espeak-ng's IPA for a text, as phones of the model; empty when it yields none.
    static QString phonesFromSynthesizer(const QString& text);
    // Maps IPA phonemes separated by "_" and spaces onto the model's phones.
    static QString phonesFromIpa(const QString& ipa);

private:
    // One line of the dictionary, as places in its text.
    struct Entry {
        quint32 word = 0;
        quint32 wordLength = 0;
        quint32 phones = 0;
        quint32 phonesLength = 0;
    };
    std::string_view wordOf(const Entry& entry) const;

    // The dictionary's text as read, and its lines sorted by word: loading makes no string per
    // entry, which kept the first reading waiting for seconds on a busy machine.
    QByteArray m_text;
    std::vector<Entry> m_entries;
};

// The word the decoder is given for a page word: lower-cased, without surrounding punctuation;
// empty for a bracketed direction or when nothing speakable is left.
QString decoderToken(const QString& word);
