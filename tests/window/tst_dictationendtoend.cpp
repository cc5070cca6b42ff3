/*
 * Renders a fixed sentence to a WAV file with espeak-ng, plays it through the dictation pipeline
 * and checks the text that lands in the editor. The test is skipped when the synthesizer or an
 * English model is absent. Audio, recognizer and clock are handed to the window's dictation
 * manager, and the test then moves all three forward by hand in equal steps. The result is judged
 * by word edit distance, since exact recognition is not expected.
 */
#include "WindowFixture.h"
#include "support/StateWaits.h"

#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/platform/audio/WavFile.h"
#include "orvale/platform/speech/PocketSphinxEngine.h"
#include "orvale/speech/DictationManager.h"
#include "orvale/speech/ManualScheduler.h"
#include "orvale/window/EditorPane.h"
#include "orvale/window/HighlightingTextEditor.h"
#include "orvale/window/Motion.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// A spoken sentence, rendered to a file, through the file capture, PocketSphinx with the general
// model and the dictation manager into the main window's editor, in lockstep with a fake clock.
class DictationEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void renderedSentenceEndsUpInTheEditor();

private:
    QTemporaryDir m_dir;
};

void DictationEndToEndTest::initTestCase()
{
    Motion::setEnabled(false);
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
        QSKIP("espeak-ng is not installed; it renders the sentence for this test");
    if (!PocketSphinxBackend(QStringLiteral("probe"), PocketSphinxBackend::defaultModelRoot(),
                             PageLanguageModelRecipe{}, DecoderSettings::dictation())
             .servesLocale(QStringLiteral("en_US")))
        QSKIP("no English PocketSphinx model is installed");
}

// Word-level Levenshtein distance kept in a single row: after pass i, row[j] is the cost of
// turning the first i words of a into the first j words of b. For "the rest" against "the west"
// the row goes 0 1 2, then 1 0 1, then 2 1 1, giving 1. An empty list on either side gives the
// length of the other.
static int wordEdits(const QStringList& a, const QStringList& b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Saved before the overwrite, because the next column needs this previous-pass value
            // as its diagonal.
            const int up = row[size_t(j)];
            row[size_t(j)] =
                std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}

void DictationEndToEndTest::renderedSentenceEndsUpInTheEditor()
{
    const QString sentence = QStringLiteral("the weather will be warm and sunny for the rest of the week");
    const QString path = m_dir.filePath(QStringLiteral("sentence.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("150"),
                  QStringLiteral("-w"), path, sentence});
    QVERIFY(espeak.waitForFinished(20000) && espeak.exitCode() == 0);
    const auto wav = readWavFile(path);
    QVERIFY(wav);
    auto audio = std::make_shared<WavAudio>(*wav);
    // Half a second of a quiet room before the words.
    audio->samples.insert(audio->samples.begin(), size_t(audio->sampleRate / 2) * size_t(audio->channelCount),
                          0.0f);

    WindowFixture f;
    auto files = std::make_shared<FileAudioBackend>(audio, FileAudioPacing::lockstep);
    auto speech = std::make_shared<PocketSphinxBackend>(
        QStringLiteral("dictation end-to-end test"), PocketSphinxBackend::defaultModelRoot(),
        PageLanguageModelRecipe{}, DecoderSettings::dictation());
    auto clock = std::make_shared<ManualScheduler>();
    f.window->dictation().setParts({speech, files, clock});
    f.settings.setSpeechLocale(QStringLiteral("en_US"));
    f.window->show();
    f.service.script().setPages({QStringLiteral("Notes:")});
    HighlightingTextEditor* editor = f.window->editorPane()->editor();
    QTextCursor cursor = editor->textCursor();
    // Dictation has to continue after "Notes:", so the cursor goes to the end before it starts.
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    QCoreApplication::processEvents();

    f.window->toggleDictation();
    QVERIFY(QTest::qWaitFor([&] { return f.window->dictation().isAudioEngineRunning(); },
                            testsupport::untilDone));
    QVERIFY(speech->waitUntilIdle(testsupport::untilDone));
    // The sentence, then two seconds of the quiet room.
    const double step = 2.0 * DictationManager::tapFrames / audio->sampleRate;
    for (double t = 0; t < audio->duration() + 2.0; t += step) {
        files->current()->pump(2);
        // The order matters: the recognizer finishes this step's audio, the event loop delivers
        // what it queued, and only then does the clock move. Advancing earlier would let timers
        // run ahead of the words.
        QVERIFY(speech->waitUntilIdle(testsupport::untilDone));
        QCoreApplication::processEvents();
        clock->advance(step);
    }
    // Nothing is awaited after this, so the transcript must already be in the script when the call
    // returns.
    f.window->toggleDictation();

    const QString page = f.service.script().pages().first();
    QCOMPARE(editor->text(), page);
    QVERIFY2(page.startsWith(QStringLiteral("Notes: ")), qPrintable(page));
    // Drops the seven characters of "Notes: ". The sentence has 13 words, so up to 6 edits pass;
    // hearing nothing costs 13 and fails.
    const QStringList heard = page.mid(7).split(u' ', Qt::SkipEmptyParts);
    const QStringList said = sentence.split(u' ');
    // The general model on a synthetic voice gets many words wrong; most must still come through.
    QVERIFY2(wordEdits(said, heard) <= said.size() / 2, qPrintable(page));
}

QTEST_MAIN(DictationEndToEndTest)
#include "tst_dictationendtoend.moc"
