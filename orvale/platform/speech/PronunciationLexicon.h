#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Pronunciations in the acoustic model's phone set: the model's dictionary first, and for
// words it lacks, espeak-ng's phonemes mapped onto the same phones.
class PronunciationLexicon {
public:
    bool load(const QString& dictionaryPath);
    bool isLoaded() const { return !m_entries.isEmpty(); }
    // Every pronunciation of a dictionary word, main one first.
    QStringList lookup(const QString& word) const { return m_entries.value(word); }
    // The pronunciations for a token of the page: the dictionary's, or those of its parts joined,
    // or the synthesiser's; empty when none can be made.
    QStringList pronounce(const QString& token) const;

    // espeak-ng's IPA for a text, as phones of the model; empty when it yields none.
    static QString phonesFromSynthesizer(const QString& text);
    // Maps IPA phonemes separated by "_" and spaces onto the model's phones.
    static QString phonesFromIpa(const QString& ipa);

private:
    QHash<QString, QStringList> m_entries;
};

// The word the decoder is given for a page word: lower-cased, without surrounding punctuation;
// empty for a bracketed direction or when nothing speakable is left.
QString decoderToken(const QString& word);
