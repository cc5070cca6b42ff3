/*
 * Checks how spoken words reach the script: from the recogniser's transcription through the
 * dictation manager to the page text, the caret and the highlight of a real window. The fixture
 * fakes the speech engine and the clock, so dictation time passes when a test advances it. A test
 * starts recording, hands a transcription to the engine's current session, lets the events run and
 * compares the script model with the editor. Recording has to start first, because words are given
 * to the session it opens. Further tests cover stopping, a missing speech model, undo and the
 * document caps.
 */
#include "WindowFixture.h"
#include "speech/FakeSpeechEngine.h"

#include "orvale/core/DocumentCaps.h"
#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/speech/DictationManager.h"
#include "orvale/speech/ManualScheduler.h"
#include "orvale/window/CircleButton.h"
#include "orvale/window/DictationPill.h"
#include "orvale/window/EditNotice.h"
#include "orvale/window/EditorDictation.h"
#include "orvale/window/EditorPane.h"
#include "orvale/window/EditorPlaceholder.h"
#include "orvale/window/HighlightingTextEditor.h"
#include "orvale/window/Motion.h"

#include <QSignalSpy>
#include <QTest>

// The main window with its real editor and a dictation manager on a fake engine, a file-fed
// microphone and a hand-moved clock.
struct DictationWindow : WindowFixture {
    // The fixture keeps a share in the parts it hands to the window, so a test can feed the
    // engine, pump the microphone and move the clock that the window is using.
    std::shared_ptr<FakeSpeechBackend> speech = std::make_shared<FakeSpeechBackend>();
    std::shared_ptr<WavAudio> audio = std::make_shared<WavAudio>();
    std::shared_ptr<FileAudioBackend> files;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();

    // `hasModel` is passed to the fake before setParts(), so the window finds the model present or
    // absent from its first look.
    explicit DictationWindow(const QStringList& pages, bool hasModel = true)
    {
        audio->sampleRate = 48000;
        audio->channelCount = 1;
        // 48,000 samples at 48,000 per second in one channel make one second of sound at a
        // constant 0.1, loud enough for the level test to tell it from silence.
        audio->samples.assign(48000, 0.1f);
        files = std::make_shared<FileAudioBackend>(audio, FileAudioPacing::lockstep);
        speech->hasModel = hasModel;
        window->dictation().setParts({speech, files, clock});
        // The availability is read again when the language changes.
        settings.setSpeechLocale(QStringLiteral("en_GB"));
        // After the first show, which would put the welcome script into a lone empty page.
        window->show();
        service.script().setPages(pages);
    }
    HighlightingTextEditor* editor() const { return window->editorPane()->editor(); }
    EditorDictation& dictation() const { return window->dictationEditing(); }
    void settle() { QCoreApplication::processEvents(); }
    // Positions count UTF-16 units, as QTextCursor does, so an emoji takes two. The events run at
    // once, so that the window has dealt with the move before the next words arrive.
    void placeCaret(qint64 position)
    {
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(int(position));
        editor()->setTextCursor(cursor);
        settle();
    }
    // `text` is the whole transcription of the current session so far, not just the new words:
    // "hello" followed by "hello world" adds one word. After a restart the transcription begins
    // anew.
    void say(const QString& text)
    {
        FakeSpeechEngine::say(speech->engine->current(), text);
        settle();
    }
    // A recognition error: the manager starts a new session 0.3 s later.
    void restart()
    {
        FakeSpeechEngine::fail(speech->engine->current(), RecognitionErrorCode::decoderFailed);
        // Uses the manager's own delay, so that the new session exists by the time the next say()
        // asks the engine for its current one.
        clock->advance(DictationManager::restartDelaySeconds);
        settle();
    }
};

// Qt Test runs the private slots in declared order and takes the rows of a test from the slot of
// the same name with _data appended.
class EditorDictationTest : public QObject {
    Q_OBJECT
private slots:
    // With motion off, a test can check what is visible right after a change instead of waiting
    // for an animation to end.
    void initTestCase() { Motion::setEnabled(false); }
    void placement_data();
    void placement();
    void highlightEndsASecondAfterTheLastUpdate();
    void stopClearsTheHighlightAndKeepsTheText();
    void recordingShowsThePillAndLevels();
    void noModelKeepsDictationFromStarting();
    void directorModeStopsDictation();
    void dictationKeepsEveryPagesUndoHistory();
    void dictationStopsAtTheCaps_data();
    void dictationStopsAtTheCaps();
};

// `highlight` is written as "location,length". It covers the words added last together with a
// space placed in front of them, but not a space placed behind them.
void EditorDictationTest::placement_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<int>("caret");
    // say:TEXT, caret:N, page:N or restart
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("highlight");
    QTest::addColumn<int>("caretAfter");

    const QStringList empty{QString()};
    QTest::newRow("first words on an empty page")
        << empty << 0 << QStringList{"say:hello"} << QStringList{"hello"} << "0,5" << 5;
    // The second transcription repeats the five characters already placed, so " world" is added at
    // 5, six units long, and the caret ends at 5 + 6 = 11.
    QTest::newRow("the segment grows") << empty << 0 << QStringList{"say:hello", "say:hello world"}
                                       << QStringList{"hello world"} << "5,6" << 11;
    QTest::newRow("after a word a space is added")
        << QStringList{"Intro"} << 5 << QStringList{"say:hello"} << QStringList{"Intro hello"} << "5,6" << 11;
    QTest::newRow("after a space") << QStringList{"Intro "} << 6 << QStringList{"say:hello"}
                                   << QStringList{"Intro hello"} << "6,5" << 11;
    QTest::newRow("after a line feed") << QStringList{"Intro\n"} << 6 << QStringList{"say:hello"}
                                       << QStringList{"Intro\nhello"} << "6,5" << 11;
    // A tab, unlike a space or a line feed, still gets a space after it, so " hello" runs from 6
    // to 12.
    QTest::newRow("after a tab") << QStringList{"Intro\t"} << 6 << QStringList{"say:hello"}
                                 << QStringList{"Intro\t hello"} << "6,6" << 12;
    QTest::newRow("a revision that does not grow keeps the highlight")
        << empty << 0 << QStringList{"say:ice cream", "say:I scream"} << QStringList{"I scream"} << "0,9"
        << 8;
    // "one two" is already placed when the caret moves to 5, right after "Intro". Of "one two
    // three" just the rest, " three", goes there, and the earlier words stay where they were.
    QTest::newRow("a click elsewhere opens a new segment")
        << QStringList{"Intro. "} << 7 << QStringList{"say:one two", "caret:5", "say:one two three"}
        << QStringList{"Intro three. one two"} << "5,6" << 11;
    // The new part is " two", but a space already stands before position 7, so "two" goes in bare.
    // A space follows to part it from "one", and the highlight 7,3 leaves that one out.
    QTest::newRow("a moved caret after a space takes no second space")
        << QStringList{"Intro. "} << 7 << QStringList{"say:one", "caret:7", "say:one two"}
        << QStringList{"Intro. two one"} << "7,3" << 10;
    QTest::newRow("in front of a word a space follows")
        << QStringList{"Before"} << 0 << QStringList{"say:library"} << QStringList{"library Before"} << "0,7"
        << 7;
    // The space put before "Before" with the first word must not be added again as the segment
    // grows. " two" goes in at 3, ahead of that space, and the caret ends at 3 + 4 = 7.
    QTest::newRow("a growing segment in front of a word keeps one space")
        << QStringList{"Before"} << 0 << QStringList{"say:one", "say:one two"}
        << QStringList{"one two Before"} << "3,4" << 7;
    // The same result by another route: the new session's transcription is "two" alone, so the
    // space in front of it has to come from the placing.
    QTest::newRow("a new session in front of a word keeps one space")
        << QStringList{"Before"} << 0 << QStringList{"say:one", "restart", "say:two"}
        << QStringList{"one two Before"} << "3,4" << 7;
    // The space at the caret serves as the one behind the new word, so one is added in front. In
    // the next row the caret is past it, and the added space goes behind.
    QTest::newRow("between two words, caret before the space")
        << QStringList{"Intro outro"} << 5 << QStringList{"say:hello"} << QStringList{"Intro hello outro"}
        << "5,6" << 11;
    QTest::newRow("between two words, caret after the space")
        << QStringList{"Intro outro"} << 6 << QStringList{"say:hello"} << QStringList{"Intro hello outro"}
        << "6,5" << 11;
    QTest::newRow("no space before a full stop") << QStringList{"Intro."} << 5 << QStringList{"say:hello"}
                                                 << QStringList{"Intro hello."} << "5,6" << 11;
    QTest::newRow("no space before a closing bracket")
        << QStringList{"(Intro)"} << 6 << QStringList{"say:hello"} << QStringList{"(Intro hello)"} << "6,6"
        << 12;
    QTest::newRow("at a line start in front of a word")
        << QStringList{"Intro\nOutro"} << 6 << QStringList{"say:hello"} << QStringList{"Intro\nhello Outro"}
        << "6,5" << 11;
    QTest::newRow("a new session continues after the segment")
        << empty << 0 << QStringList{"say:one", "restart", "say:two"} << QStringList{"one two"} << "3,4" << 7;
    // "one" is shorter than the "one two" already placed, so there is nothing to insert at 0. The
    // caret stays there and the highlight keeps its old range.
    QTest::newRow("a transcription no longer than what was placed changes nothing")
        << QStringList{"Intro. "} << 7 << QStringList{"say:one two", "caret:0", "say:one"}
        << QStringList{"Intro. one two"} << "7,7" << 0;
    // The emoji is a surrogate pair, so the caret behind it is at 2 and " hi" runs from 2 to 5.
    QTest::newRow("an emoji before the caret")
        << QStringList{QStringLiteral("\U0001F600")} << 2 << QStringList{"say:hi"}
        << QStringList{QStringLiteral("\U0001F600 hi")} << "2,3" << 5;
    // No caret step follows the page change, and the new word lands at the start of the second
    // page with a space behind it.
    QTest::newRow("another page keeps the first page's words")
        << QStringList{"first", "second page"} << 5 << QStringList{"say:one", "page:1", "say:one two"}
        << QStringList{"first one", "two second page"} << "0,3" << 3;
}

void EditorDictationTest::placement()
{
    QFETCH(QStringList, pages);
    QFETCH(int, caret);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(QString, highlight);
    QFETCH(int, caretAfter);
    DictationWindow f(pages);
    f.placeCaret(caret);
    // The caret is already in place here, since the first segment opens where it stands when the
    // words come.
    f.window->toggleDictation();
    f.settle();
    QVERIFY(f.window->isRecording());
    QVERIFY(f.window->dictation().isRecording());
    for (const QString& step : steps) {
        // Takes all that follows the first colon, so the words may hold spaces or further colons.
        // "restart" has no colon and gives an empty string.
        const QString arg = step.section(u':', 1);
        if (step.startsWith(QLatin1String("say:")))
            f.say(arg);
        else if (step.startsWith(QLatin1String("caret:")))
            f.placeCaret(arg.toInt());
        else if (step.startsWith(QLatin1String("page:")))
            f.window->choosePage(arg.toInt());
        else if (step == QLatin1String("restart"))
            f.restart();
        f.settle();
    }
    // The model is compared for all pages, the editor just for the current one, so words left on a
    // page that is no longer shown are checked too.
    QCOMPARE(f.service.script().pages(), expected);
    QCOMPARE(f.editor()->text(), expected.at(f.service.script().currentPageIndex()));
    const auto range = f.window->dictationHighlightRange();
    QVERIFY(range);
    QCOMPARE(QStringLiteral("%1,%2").arg(range->location).arg(range->length), highlight);
    QCOMPARE(f.editor()->textCursor().position(), caretAfter);
    // The request was applied and cleared; the caret's report opened no segment.
    QVERIFY(!f.window->dictationCaretPosition());
    // The segment ends at the caret, save in the row that moves the caret to 0 and then inserts
    // nothing; its expected 0 skips the check.
    if (caretAfter > 0)
        QCOMPARE(f.dictation().segmentStart() + f.dictation().segmentLength(), caretAfter);
    // The editor tints the range while it lies inside the text.
    QCOMPARE(f.editor()->tintRanges().contains(*range), range->end() <= f.editor()->textLength());
}

void EditorDictationTest::highlightEndsASecondAfterTheLastUpdate()
{
    DictationWindow f({QString()});
    f.window->toggleDictation();
    f.settle();
    f.say(QStringLiteral("ice cream"));
    f.clock->advance(0.9);
    f.say(QStringLiteral("I scream"));
    f.clock->advance(0.9);
    f.settle();
    // 1.8 s have passed since the first words but 0.9 s since the last, so the range is still
    // there: the second transcription started the time anew.
    QCOMPARE(f.window->dictationHighlightRange(), (EditorRange{0, 9}));
    f.clock->advance(0.1);
    // Cleared on the next turn after the timer.
    QVERIFY(f.window->dictationHighlightRange());
    f.settle();
    QVERIFY(!f.window->dictationHighlightRange());
}

void EditorDictationTest::stopClearsTheHighlightAndKeepsTheText()
{
    DictationWindow f({QString()});
    f.window->toggleDictation();
    f.settle();
    f.say(QStringLiteral("hello"));
    QVERIFY(f.window->dictationHighlightRange());
    QTest::mouseClick(f.window->editorPane()->micButton(), Qt::LeftButton);
    QVERIFY(!f.window->isRecording());
    QVERIFY(!f.window->dictation().isRecording());
    QVERIFY(!f.window->dictationHighlightRange());
    // With both callbacks empty, a result that comes in after the stop has no way into the script.
    QVERIFY(!f.window->dictation().onTextUpdate());
    QVERIFY(!f.window->dictation().onNewSegment());
    QVERIFY(f.speech->engine->current()->cancelled);
    QCOMPARE(f.service.script().pages(), QStringList{QStringLiteral("hello")});
    // Nothing scheduled for the stopped dictation comes back.
    f.clock->advance(2);
    f.settle();
    QVERIFY(!f.window->dictationHighlightRange());
    // Two seconds outlast both the highlight's one second and the 0.3 s restart delay, so a second
    // task would show that the stopped dictation had started again.
    QCOMPARE(f.speech->engine->tasks.size(), 1);
}

void EditorDictationTest::recordingShowsThePillAndLevels()
{
    DictationWindow f({QString()});
    EditorPane* pane = f.window->editorPane();
    QVERIFY(pane->micButton()->isVisible());
    QVERIFY(!pane->dictationIndicator()->isVisible());
    QTest::mouseClick(pane->micButton(), Qt::LeftButton);
    f.settle();
    QVERIFY(pane->dictationIndicator()->isVisible());
    QVERIFY(!pane->placeholder()->isShown());
    QVERIFY(!pane->playButton()->isEnabled());
    QVERIFY(pane->micButton()->isActive());
    QCOMPARE(pane->micButton()->symbol(), QStringLiteral("pause.fill"));
    // The microphone runs in lockstep, so sound comes in through pump(). It shows at the last
    // level, the newest, while the first still holds 0.
    f.files->current()->pump(2);
    f.settle();
    const QVector<double> levels = pane->dictationIndicator()->levels();
    QCOMPARE(levels.size(), DictationManager::levelCount);
    QVERIFY(levels.last() > 0.49 && levels.first() == 0.0);
    f.window->toggleDictation();
    QVERIFY(!pane->dictationIndicator()->isVisible());
    QCOMPARE(pane->micButton()->symbol(), QStringLiteral("mic.fill"));
}

void EditorDictationTest::noModelKeepsDictationFromStarting()
{
    DictationWindow f({QStringLiteral("Script")}, false);
    CircleButton* mic = f.window->editorPane()->micButton();
    QVERIFY(mic->isVisible());
    QVERIFY(!mic->isEnabled());
    QVERIFY(mic->toolTip().contains(QStringLiteral("English (United Kingdom)")));
    QCOMPARE(mic->accessibleDescription(), mic->toolTip());
    f.window->toggleDictation();
    f.settle();
    QVERIFY(!f.window->isRecording());
    // The attempt is turned down before a microphone capture is made, not after.
    QCOMPARE(f.files->capturesMade(), 0);
    f.speech->hasModel = true;
    f.settings.setSpeechLocale(QStringLiteral("en_US"));
    // No settle() comes before this check: the button has to be up to date when the locale's
    // setter returns.
    QVERIFY(mic->isEnabled());
    QCOMPARE(mic->toolTip(), QStringLiteral("Dictate"));
}

void EditorDictationTest::directorModeStopsDictation()
{
    DictationWindow f({QString()});
    f.window->toggleDictation();
    f.settle();
    f.say(QStringLiteral("hello"));
    f.settings.setDirectorModeEnabled(true);
    // Here too no events run in between, so recording has to be over by the time the setting is
    // changed.
    QVERIFY(!f.window->isRecording());
    QVERIFY(!f.window->dictation().isRecording());
    f.settings.setDirectorModeEnabled(false);
}

void EditorDictationTest::dictationKeepsEveryPagesUndoHistory()
{
    DictationWindow f({QStringLiteral("first"), QStringLiteral("second")});
    const ScriptModel& script = f.service.script();
    f.placeCaret(5);
    // Both pages get a typed character before dictation starts, so each has a history that
    // dictation could lose.
    QTest::keyClick(f.editor(), Qt::Key_Exclam);
    f.window->choosePage(1);
    f.settle();
    f.placeCaret(6);
    QTest::keyClick(f.editor(), Qt::Key_Question);
    f.window->toggleDictation();
    f.settle();
    // Goes in as " word" and has to form an undo step of its own, not merged with the "?" typed
    // just before it.
    f.say(QStringLiteral("word"));
    f.window->toggleDictation();
    f.settle();
    QCOMPARE(script.pages(), (QStringList{"first!", "second? word"}));

    // Undo takes back the dictated word alone, then the typing before it.
    QTest::keyClick(f.editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(script.pages(), (QStringList{"first!", "second?"}));
    QTest::keyClick(f.editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(script.pages(), (QStringList{"first!", "second"}));

    // The other page's history outlived the dictation.
    f.window->choosePage(0);
    f.settle();
    QTest::keyClick(f.editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(script.pages(), (QStringList{"first", "second"}));
}

void EditorDictationTest::dictationStopsAtTheCaps_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("message");
    // Twelve characters short of the paragraph cap: " hello world" fits, one word more does not.
    const QString paragraph(int(DocumentCaps::maxParagraphCharacters - 12), QLatin1Char('p'));
    QTest::newRow("paragraph cap")
        << QStringList{paragraph} << paragraph + QStringLiteral(" hello world")
        << QStringLiteral("Not added to page 1: a paragraph can't be longer than 50,000 characters.");
    // The first page takes all the room but twelve bytes.
    QString full;
    // Two empty pages already cost some bytes, which are taken off first. A line break counts as
    // two bytes, so a turn of the loop uses 999 + 2 = 1001 and the last paragraph takes the 1001
    // or fewer left over. "hello world" then needs 11 of the twelve.
    qint64 room = DocumentCaps::maxDocumentBytes - DocumentCaps::documentBytes({QString(), QString()}) - 12;
    for (; room > 1001; room -= 1001)
        full += QString(999, QLatin1Char('f')) + QLatin1Char('\n');
    full += QString(int(room), QLatin1Char('f'));
    QTest::newRow("size cap") << QStringList{full, QString()} << QStringLiteral("hello world")
                              << QStringLiteral("Not added to page 2: a document can't be larger than 2 MB.");
}

void EditorDictationTest::dictationStopsAtTheCaps()
{
    QFETCH(QStringList, pages);
    QFETCH(QString, kept);
    QFETCH(QString, message);
    DictationWindow f(pages);
    const qint64 index = pages.size() - 1;
    f.window->choosePage(index);
    f.settle();
    f.placeCaret(pages.last().size());
    QSignalSpy refused(&f.dictation(), &EditorDictation::editRefused);
    f.window->toggleDictation();
    f.settle();
    f.say(QStringLiteral("hello"));
    f.say(QStringLiteral("hello world"));
    QCOMPARE(f.service.script().pageText(index), kept);
    QCOMPARE(refused.count(), 0);
    // Past the cap no more words go in, what was dictated stays, and it is said once.
    f.say(QStringLiteral("hello world again"));
    f.say(QStringLiteral("hello world again and again"));
    // A new session does not lift the refusal: " more" fits neither the full paragraph nor the one
    // byte left in the document, and it raises no second signal.
    f.restart();
    f.say(QStringLiteral("more"));
    QCOMPARE(f.service.script().pageText(index), kept);
    QCOMPARE(f.editor()->text(), kept);
    QCOMPARE(refused.count(), 1);
    EditNotice* notice = f.window->editNotice();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->message(), message);
    // Reaching a cap keeps words out but does not end the recording.
    QVERIFY(f.window->isRecording());
}

QTEST_MAIN(EditorDictationTest)
#include "tst_editordictation.moc"
