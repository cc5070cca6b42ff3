/*
 * Drives a HighlightingTextEditor on its own and checks the text it holds, the ranges it draws and
 * the signals it sends. Text, a tint and a caret request go in together through the Editor
 * fixture, while keys and clicks come from QTest. Results are read back from the widget, from its
 * document's layouts or from signal spies. Caret signals arrive from the event loop, later than
 * the change that caused them, so the caret tests look once before and once after waiting.
 * Positions and lengths count UTF-16 units.
 */
#include "orvale/window/HighlightingTextEditor.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using Ranges = QList<EditorRange>;
// The data tables have Ranges columns, and Qt builds the metatype of the list from that of its
// element.
Q_DECLARE_METATYPE(EditorRange)

namespace {

// The spans the editor draws with a property, read from the layouts, in document positions
// with neighbouring pieces joined.
Ranges drawnRanges(const HighlightingTextEditor& editor,
                   const std::function<bool(const QTextCharFormat&)>& has)
{
    Ranges ranges;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        // These are the formats laid over the text for drawing, not the character formats stored
        // in the document, so the result is independent of the editor's own list of ranges.
        for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
            if (!has(r.format) || r.length <= 0)
                continue;
            // Layout positions start at 0 in each block and become document positions here. For "x
            // [a\nb] y" the first block gives {2, 2}, which ends at 4. The second block starts at
            // 5 with a piece of length 2, and 4 + 1 == 5 joins them to length 5 + 2 - 2 = 5, so
            // {2, 5}. An empty line inside a span would leave two ranges, as its block has no
            // piece to carry the join on.
            const qint64 start = block.position() + r.start;
            // A span that crosses a line break continues over the block separator.
            if (!ranges.isEmpty() && r.start == 0 && ranges.last().end() + 1 == start)
                ranges.last().length = start + r.length - ranges.last().location;
            else
                ranges.append({start, r.length});
        }
    }
    return ranges;
}

Ranges italics(const HighlightingTextEditor& editor)
{
    return drawnRanges(editor, [](const QTextCharFormat& f) { return f.fontItalic(); });
}

Ranges tinted(const HighlightingTextEditor& editor)
{
    const QColor tint = editor.palette().color(QPalette::Highlight);
    return drawnRanges(editor, [tint](const QTextCharFormat& f) {
        const QColor c = f.background().color();
        // A format without a background yields a default black brush, which would match a black
        // highlight colour, hence the property check. rgb() leaves the alpha out, so a translucent
        // tint matches too.
        return f.hasProperty(QTextFormat::BackgroundBrush) && c.rgb() == tint.rgb();
    });
}

// A fresh editor for one test, together with the caret position that its owner would remember. The
// fixed size gives lines the same width in each test.
struct Editor {
    Editor() : widget(QFont()) { widget.resize(400, 300); }
    // Stands for one update from the owner: the whole text comes each time, and leaving out the
    // tint or the caret means that nothing is requested.
    void set(const QString& text, std::optional<EditorRange> tint = {}, std::optional<qint64> caret = {})
    {
        widget.updateInputs(text, tint, caret, reported);
    }
    HighlightingTextEditor widget;
    // Handed back to the editor with every set(). It stays 0 unless a test connects caretReported
    // to it, as caretReports() does.
    qint64 reported = 0;
};

} // namespace

class TestHighlightingTextEditor : public QObject {
    Q_OBJECT

private slots:
    void annotations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Ranges>("spans");
        QTest::newRow("empty text") << QString() << Ranges{};
        QTest::newRow("bracketed word") << QStringLiteral("Hello [pause] there") << Ranges{{6, 7}};
        // A pair with nothing between its brackets is no cue, so it gets neither a range nor
        // italics.
        QTest::newRow("empty brackets") << QStringLiteral("a [] b") << Ranges{};
        QTest::newRow("unclosed bracket") << QStringLiteral("a [abc") << Ranges{};
        // A span runs from the first opening bracket to the first closing one: "[a [b]" is 6 long,
        // and the rest, " c]", has no opening of its own.
        QTest::newRow("second opening before the closing") << QStringLiteral("[a [b] c]") << Ranges{{0, 6}};
        // The line break counts as one position: the bracket opens at 2 and closes at 6, which
        // makes 5.
        QTest::newRow("span across a line break") << QStringLiteral("x [a\nb] y") << Ranges{{2, 5}};
        QTest::newRow("two spans") << QStringLiteral("[smile] and [nod]") << Ranges{{0, 7}, {12, 5}};
        // The empty pair is passed over whole. Were its opening bracket kept, the span would start
        // at 0 instead of 2.
        QTest::newRow("empty pair then a cue") << QStringLiteral("[][x]") << Ranges{{2, 3}};
    }

    void annotations()
    {
        QFETCH(QString, text);
        QFETCH(Ranges, spans);
        Editor e;
        e.set(text);
        // The first comparison is with the ranges the editor computes, the second with what its
        // layouts draw, so a right range that is never drawn fails too.
        QCOMPARE(e.widget.annotationRanges(), spans);
        QCOMPARE(italics(e.widget), spans);
    }

    void typingAfterACueGetsTheBaseStyle()
    {
        Editor e;
        e.set(QStringLiteral("Go [pause]"));
        QSignalSpy edits(&e.widget, &HighlightingTextEditor::textEdited);
        // The caret now stands right behind the closing bracket, where typed text could take over
        // the italics of the cue.
        e.widget.moveCursor(QTextCursor::End);
        QTest::keyClicks(&e.widget, QStringLiteral(" now"));
        // One signal for each of the four keys, each with the whole text rather than the piece
        // typed.
        QCOMPARE(edits.count(), 4);
        QCOMPARE(edits.last().first().toString(), QStringLiteral("Go [pause] now"));
        QCOMPARE(italics(e.widget), (Ranges{{3, 7}}));

        // Completing a cue styles it at once, also far from where it opened.
        e.widget.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&e.widget, QStringLiteral("["));
        // The new bracket at 0 now pairs with the first closing one, so "[Go [pause]" becomes a
        // single span of 1 + 3 + 7 = 11.
        QCOMPARE(italics(e.widget), (Ranges{{0, 11}}));
        e.widget.moveCursor(QTextCursor::End);
        // The text is 15 long here, so the space lands at 15 and the bracket at 16. The span {16,
        // 3} exists only once the closing bracket is typed.
        QTest::keyClicks(&e.widget, QStringLiteral(" [b"));
        QTest::keyClicks(&e.widget, QStringLiteral("]"));
        QCOMPARE(italics(e.widget), (Ranges{{0, 11}, {16, 3}}));
    }

    void caretRequests()
    {
        Editor e;
        QSignalSpy applied(&e.widget, &HighlightingTextEditor::caretRequestApplied);
        // Position 5 is the end of "Hello" and still valid. The caret moves within the call, but
        // the signal that says so waits for the event loop.
        e.set(QStringLiteral("Hello"), {}, 5);
        QCOMPARE(e.widget.textCursor().position(), 5);
        QCOMPARE(applied.count(), 0);
        QTRY_COMPARE(applied.count(), 1);

        e.set(QStringLiteral("Hello"), {}, 0);
        // Position 9 lies past the 5 characters held, so the request stays pending: the caret
        // remains at 0 and the count reaches 2, for the request of 0 alone.
        e.set(QStringLiteral("Hello"), {}, 9);
        QCOMPARE(e.widget.textCursor().position(), 0);
        QTest::qWait(10);
        QCOMPARE(applied.count(), 2);
        // Once the text is long enough the pending request applies.
        e.set(QStringLiteral("Hello world"), {}, 9);
        // "Hello world" has 11 characters, so position 9 now exists.
        QCOMPARE(e.widget.textCursor().position(), 9);
        QTRY_COMPARE(applied.count(), 3);
    }

    void caretReports()
    {
        Editor e;
        e.set(QStringLiteral("one two three"));
        QSignalSpy reports(&e.widget, &HighlightingTextEditor::caretReported);
        connect(&e.widget, &HighlightingTextEditor::caretReported, &e.widget,
                [&e](qint64 p) { e.reported = p; });
        // The click needs a window on screen and lines laid out, or the point computed below would
        // not be where the text is drawn.
        e.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.widget));
        // A copy of the cursor: moving it to 4 serves to find the place on screen and leaves the
        // editor's caret alone.
        QTextCursor c = e.widget.textCursor();
        c.setPosition(4);
        const QPoint at = e.widget.cursorRect(c).center();
        // cursorRect() answers in viewport coordinates, so the click goes to the viewport and not
        // to the editor around it.
        QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(reports.count(), 0);
        QTRY_VERIFY(reports.count() > 0);
        // Time for a second report to show itself, since one click must give exactly one.
        QTest::qWait(10);
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.last().first().toLongLong(), 4);

        // Extending the selection from the same start reports nothing.
        QTest::keyClick(&e.widget, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&e.widget, Qt::Key_Right, Qt::ShiftModifier);
        QTest::qWait(10);
        // The selection now runs from 4 to 6, and its start is still the 4 reported before.
        QCOMPARE(reports.count(), 1);
    }

    void tintsEndTogether()
    {
        Editor e;
        e.set(QStringLiteral("hello world and more"));
        // Neither request leaves a tint: the first range is empty, the second would end at 25 in a
        // text of 20 characters.
        e.widget.flashHighlight({0, 0});
        e.widget.flashHighlight({15, 10});
        QVERIFY(e.widget.tintRanges().isEmpty());

        QElapsedTimer clock;
        clock.start();
        e.widget.flashHighlight({0, 5});
        QTest::qWait(300);
        // The second tint starts the wait anew for both. If it did not, the list would be empty
        // about 300 ms sooner than the elapsed time checked below allows.
        e.widget.flashHighlight({6, 5});
        QCOMPARE(tinted(e.widget), (Ranges{{0, 5}, {6, 5}}));
        QTRY_VERIFY_WITH_TIMEOUT(e.widget.tintRanges().isEmpty(), 2000);
        QVERIFY(clock.elapsed() >= 300 + HighlightingTextEditor::tintDurationMs);
        QVERIFY(tinted(e.widget).isEmpty());
    }

    void tintRequestThroughTheInputs()
    {
        Editor e;
        e.set(QStringLiteral("[cue] text"), EditorRange{0, 5});
        QCOMPARE(tinted(e.widget), (Ranges{{0, 5}}));
        // The cue keeps its italics under the tint.
        QCOMPARE(italics(e.widget), (Ranges{{0, 5}}));
        // The text has 10 characters and this range would end at 13, so it is not added and the
        // tint from before stays the only one.
        e.set(QStringLiteral("[cue] text"), EditorRange{8, 5});
        QCOMPARE(e.widget.tintRanges().size(), 1);
    }

    void typingRemovesTints()
    {
        Editor e;
        e.set(QStringLiteral("hello world"));
        e.widget.flashHighlight({0, 5});
        // The typing happens at the end, away from the tinted word: an edit anywhere in the text
        // removes the tints.
        e.widget.moveCursor(QTextCursor::End);
        QTest::keyClicks(&e.widget, QStringLiteral("!"));
        QVERIFY(e.widget.tintRanges().isEmpty());
        QVERIFY(tinted(e.widget).isEmpty());
    }

    void outsideReplacementKeepsCaretAndStyles()
    {
        Editor e;
        e.set(QStringLiteral("first [cue] text"));
        QTextCursor c = e.widget.textCursor();
        c.setPosition(8);
        e.widget.setTextCursor(c);
        QSignalSpy edits(&e.widget, &HighlightingTextEditor::textEdited);
        // The caret is kept by its offset, 8, not by the words around it. No textEdited follows,
        // because that signal is for the user's changes and would send the owner its own text
        // back.
        e.set(QStringLiteral("other [cue] text here"));
        QCOMPARE(e.widget.textCursor().position(), 8);
        QCOMPARE(italics(e.widget), (Ranges{{6, 5}}));
        QCOMPARE(edits.count(), 0);
        // A shorter text limits the caret to its end.
        e.set(QStringLiteral("ab"));
        QCOMPARE(e.widget.textCursor().position(), 2);
        QCOMPARE(edits.count(), 0);
    }

    void canonicallyEqualTextIsLeftAlone()
    {
        Editor e;
        e.set(QStringLiteral("caf\u00e9"));
        QTextCursor c = e.widget.textCursor();
        c.setPosition(2);
        e.widget.setTextCursor(c);
        // Both spellings show the same word, but one has 4 units and the other 5. They count as
        // equal, so the editor keeps the form it holds and the caret does not move.
        e.set(QStringLiteral("cafe\u0301"));
        QCOMPARE(e.widget.text(), QStringLiteral("caf\u00e9"));
        QCOMPARE(e.widget.textCursor().position(), 2);
    }

    void restylingWritesNothingBack()
    {
        Editor e;
        // The spy is in place before the first text is set, so filling the editor is covered as
        // well as the styling after it.
        QSignalSpy edits(&e.widget, &HighlightingTextEditor::textEdited);
        e.set(QStringLiteral("one [two]\nthree [four]"));
        e.widget.applyHighlighting();
        e.widget.flashHighlight({0, 3});
        e.widget.applyHighlighting();
        QTest::qWait(10);
        QCOMPARE(edits.count(), 0);
    }

    void textRoundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("held");
        // QTextDocument::toPlainText() would turn this character into a plain space and the line
        // separator of the next row into a line feed. The editor has to give both back as they
        // were.
        QTest::newRow("non-breaking space") << QStringLiteral("a\u00a0b") << QStringLiteral("a\u00a0b");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\u2028b");
        QTest::newRow("tab and line feeds") << QStringLiteral("a\tb\n\nc\n") << QStringLiteral("a\tb\n\nc\n");
        QTest::newRow("emoji") << QStringLiteral("👋🏽 hi") << QStringLiteral("👋🏽 hi");
        // A carriage return with its line feed becomes one line feed, not two, and a lone carriage
        // return becomes one as well.
        QTest::newRow("carriage returns become line feeds")
            << QStringLiteral("a\r\nb\rc") << QStringLiteral("a\nb\nc");
    }

    void textRoundTrips()
    {
        QFETCH(QString, text);
        QFETCH(QString, held);
        Editor e;
        QSignalSpy edits(&e.widget, &HighlightingTextEditor::textEdited);
        e.set(text);
        QCOMPARE(e.widget.text(), held);
        QCOMPARE(e.widget.textLength(), held.size());
        // The same page again is no change, whatever its line ends.
        QTextCursor c = e.widget.textCursor();
        c.setPosition(1);
        e.widget.setTextCursor(c);
        // For the row with carriage returns, text and held differ although the page is the same,
        // so the editor has to compare after converting the line ends.
        e.set(text);
        QCOMPARE(e.widget.textCursor().position(), 1);
        e.widget.moveCursor(QTextCursor::End);
        QTest::keyClicks(&e.widget, QStringLiteral("x"));
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.first().first().toString(), held + u'x');
    }

    // Each row is a text, a list of steps and the text expected at the end. A step is a word, or a
    // word and its argument after a colon, carried out by editsKeepTheDocumentsText(); a new kind
    // of step needs a branch there.
    void editsKeepTheDocumentsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("held");
        QTest::newRow("typing at the start of the first edit")
            << QStringLiteral("one\ntwo") << QStringList{QStringLiteral("caret:0"), QStringLiteral("type:x")}
            << QStringLiteral("xone\ntwo");
        // Positions 2 to 9 cover "e", a line break, "two", a line break and "t", which leaves "on"
        // and "hree" around the typed "yz".
        QTest::newRow("a selection over lines typed over")
            << QStringLiteral("one\ntwo\nthree")
            << QStringList{QStringLiteral("select:2-9"), QStringLiteral("type:yz")}
            << QStringLiteral("onyzhree");
        // Two returns make "a\n\nb" with the caret at 3. Backspace takes one break away, and
        // delete then removes the "b" behind the caret.
        QTest::newRow("line breaks typed and deleted")
            << QStringLiteral("ab")
            << QStringList{QStringLiteral("caret:1"), QStringLiteral("return"), QStringLiteral("return"),
                           QStringLiteral("backspace"), QStringLiteral("delete")}
            << QStringLiteral("a\n");
        QTest::newRow("everything deleted")
            << QStringLiteral("one\ntwo")
            << QStringList{QStringLiteral("select:0-7"), QStringLiteral("delete")} << QString();
        QTest::newRow("undone and redone over lines")
            << QStringLiteral("one\ntwo")
            << QStringList{QStringLiteral("select:1-6"), QStringLiteral("type:X"), QStringLiteral("undo"),
                           QStringLiteral("redo"), QStringLiteral("undo")}
            << QStringLiteral("one\ntwo");
        QTest::newRow("beside kept spaces and separators")
            << QStringLiteral("a\u00a0b\u2028c")
            << QStringList{QStringLiteral("caret:3"), QStringLiteral("type:d")}
            << QStringLiteral("a\u00a0bd\u2028c");
        // After the "s" the cue is one longer. Deleting its opening bracket then leaves no cue at
        // all, so both edits come with a change of style.
        QTest::newRow("beside a cue that restyles")
            << QStringLiteral("[cue] text")
            << QStringList{QStringLiteral("caret:4"), QStringLiteral("type:s"), QStringLiteral("caret:0"),
                           QStringLiteral("delete")}
            << QStringLiteral("cues] text");
        // One report for changes apart, spanning the text between them.
        QTest::newRow("changes apart in one step")
            << QStringLiteral("one two three") << QStringList{QStringLiteral("apart:4-7")}
            << QStringLiteral("one <two> three");
        // The document may report more than changed, or a range that does not add up.
        QTest::newRow("a report of a change that changed nothing")
            << QStringLiteral("one\ntwo")
            << QStringList{QStringLiteral("report:1-5-5"), QStringLiteral("type:x")}
            << QStringLiteral("xone\ntwo");
        // Only one character came in, at 5, but the report claims 9 added from 0, one more than
        // the 8 the text then has.
        QTest::newRow("a report wider than the change")
            << QStringLiteral("one\ntwo")
            << QStringList{QStringLiteral("silent:5-x"), QStringLiteral("report:0-7-9")}
            << QStringLiteral("one\ntxwo");
        // Two characters came in at 1 while the report speaks of one at 6, so following its
        // numbers alone would miss the change.
        QTest::newRow("a report that does not add up")
            << QStringLiteral("one\ntwo")
            << QStringList{QStringLiteral("silent:1-xy"), QStringLiteral("report:6-0-1")}
            << QStringLiteral("oxyne\ntwo");
    }

    void editsKeepTheDocumentsText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, steps);
        QFETCH(QString, held);
        Editor e;
        e.set(text);
        e.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.widget));
        QSignalSpy edits(&e.widget, &HighlightingTextEditor::textEdited);
        // The expected text is taken from the document itself. The raw text keeps non-breaking
        // spaces and line separators, and only the separators between blocks become line feeds.
        const auto documentText = [&] {
            return e.widget.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
        };
        for (const QString& step : steps) {
            const QString arg = step.section(u':', 1);
            QTextCursor c = e.widget.textCursor();
            if (step.startsWith(QLatin1String("caret:"))) {
                c.setPosition(arg.toInt());
                e.widget.setTextCursor(c);
            } else if (step.startsWith(QLatin1String("select:"))) {
                c.setPosition(arg.section(u'-', 0, 0).toInt());
                c.setPosition(arg.section(u'-', 1).toInt(), QTextCursor::KeepAnchor);
                e.widget.setTextCursor(c);
            } else if (step.startsWith(QLatin1String("type:"))) {
                QTest::keyClicks(&e.widget, arg);
            } else if (step == QLatin1String("return")) {
                QTest::keyClick(&e.widget, Qt::Key_Return);
            } else if (step == QLatin1String("backspace")) {
                QTest::keyClick(&e.widget, Qt::Key_Backspace);
            } else if (step == QLatin1String("delete")) {
                QTest::keyClick(&e.widget, Qt::Key_Delete);
            } else if (step.startsWith(QLatin1String("apart:"))) {
                // The later place is changed first, so that the insertion at 7 does not shift the
                // one at 4. The edit block makes both a single change.
                c.beginEditBlock();
                c.setPosition(arg.section(u'-', 1).toInt());
                c.insertText(QStringLiteral(">"));
                c.setPosition(arg.section(u'-', 0, 0).toInt());
                c.insertText(QStringLiteral("<"));
                c.endEditBlock();
            } else if (step.startsWith(QLatin1String("silent:"))) {
                // A change the document does not report; the next step reports it.
                const QSignalBlocker blocker(e.widget.document());
                c.setPosition(arg.section(u'-', 0, 0).toInt());
                c.insertText(arg.section(u'-', 1));
                // The editor has not heard of this change yet, so the comparison after the steps
                // has to wait for the report step.
                continue;
            } else if (step.startsWith(QLatin1String("report:"))) {
                const qsizetype before = edits.count();
                emit e.widget.document()->contentsChange(arg.section(u'-', 0, 0).toInt(),
                                                         arg.section(u'-', 1, 1).toInt(),
                                                         arg.section(u'-', 2).toInt());
                // A report that leaves the text as the row began sends nothing, any other sends
                // one signal. This compares with the row's first text, so a report step belongs
                // before any ordinary edit of the row.
                QCOMPARE(edits.count(), before + (e.widget.text() == text ? 0 : 1));
            } else if (step == QLatin1String("undo")) {
                e.widget.undo();
            } else if (step == QLatin1String("redo")) {
                e.widget.redo();
            }
            // What the editor holds and tells is the document's text after every step.
            QCOMPARE(e.widget.text(), documentText());
            // Steps that only move the caret or select send no text, so there may be nothing to
            // compare yet.
            if (!edits.isEmpty())
                QCOMPARE(edits.last().first().toString(), e.widget.text());
        }
        QCOMPARE(e.widget.text(), held);
    }

    void positionsCountUtf16Units()
    {
        Editor e;
        e.set(QStringLiteral("👋🏽 [hi]"));
        // The emoji is two code points of two units each. With the space that puts the bracket at
        // 5, where counting visible characters would give 2.
        QCOMPARE(e.widget.annotationRanges(), (Ranges{{5, 4}}));
        e.set(QStringLiteral("👋🏽 [hi]"), {}, 5);
        QCOMPARE(e.widget.textCursor().position(), 5);
    }
};

QTEST_MAIN(TestHighlightingTextEditor)
#include "tst_highlightingtexteditor.moc"
