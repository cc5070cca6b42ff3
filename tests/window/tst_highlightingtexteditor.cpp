#include "orvale/window/HighlightingTextEditor.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using Ranges = QList<EditorRange>;
Q_DECLARE_METATYPE(EditorRange)

namespace {

// The spans the editor draws with a property, read from the layouts, in document positions
// with neighbouring pieces joined.
Ranges drawnRanges(const HighlightingTextEditor& editor,
                   const std::function<bool(const QTextCharFormat&)>& has)
{
    Ranges ranges;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
            if (!has(r.format) || r.length <= 0)
                continue;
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
        return f.hasProperty(QTextFormat::BackgroundBrush) && c.rgb() == tint.rgb();
    });
}

struct Editor {
    Editor() : widget(QFont()) { widget.resize(400, 300); }
    void set(const QString& text, std::optional<EditorRange> tint = {}, std::optional<qint64> caret = {})
    {
        widget.updateInputs(text, tint, caret, reported);
    }
    HighlightingTextEditor widget;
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
        QTest::newRow("empty brackets") << QStringLiteral("a [] b") << Ranges{};
        QTest::newRow("unclosed bracket") << QStringLiteral("a [abc") << Ranges{};
        QTest::newRow("second opening before the closing") << QStringLiteral("[a [b] c]") << Ranges{{0, 6}};
        QTest::newRow("span across a line break") << QStringLiteral("x [a\nb] y") << Ranges{{2, 5}};
        QTest::newRow("two spans") << QStringLiteral("[smile] and [nod]") << Ranges{{0, 7}, {12, 5}};
        QTest::newRow("empty pair then a cue") << QStringLiteral("[][x]") << Ranges{{2, 3}};
    }

    void annotations()
    {
        QFETCH(QString, text);
        QFETCH(Ranges, spans);
        Editor e;
        e.set(text);
        QCOMPARE(e.widget.annotationRanges(), spans);
        QCOMPARE(italics(e.widget), spans);
    }

    void typingAfterACueGetsTheBaseStyle()
    {
        Editor e;
        e.set(QStringLiteral("Go [pause]"));
        QSignalSpy edits(&e.widget, &HighlightingTextEditor::textEdited);
        e.widget.moveCursor(QTextCursor::End);
        QTest::keyClicks(&e.widget, QStringLiteral(" now"));
        QCOMPARE(edits.count(), 4);
        QCOMPARE(edits.last().first().toString(), QStringLiteral("Go [pause] now"));
        QCOMPARE(italics(e.widget), (Ranges{{3, 7}}));

        // Completing a cue styles it at once, also far from where it opened.
        e.widget.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&e.widget, QStringLiteral("["));
        QCOMPARE(italics(e.widget), (Ranges{{0, 11}}));
        e.widget.moveCursor(QTextCursor::End);
        QTest::keyClicks(&e.widget, QStringLiteral(" [b"));
        QTest::keyClicks(&e.widget, QStringLiteral("]"));
        QCOMPARE(italics(e.widget), (Ranges{{0, 11}, {16, 3}}));
    }

    void caretRequests()
    {
        Editor e;
        QSignalSpy applied(&e.widget, &HighlightingTextEditor::caretRequestApplied);
        e.set(QStringLiteral("Hello"), {}, 5);
        QCOMPARE(e.widget.textCursor().position(), 5);
        QCOMPARE(applied.count(), 0);
        QTRY_COMPARE(applied.count(), 1);

        e.set(QStringLiteral("Hello"), {}, 0);
        e.set(QStringLiteral("Hello"), {}, 9);
        QCOMPARE(e.widget.textCursor().position(), 0);
        QTest::qWait(10);
        QCOMPARE(applied.count(), 2);
        // Once the text is long enough the pending request applies.
        e.set(QStringLiteral("Hello world"), {}, 9);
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
        e.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.widget));
        QTextCursor c = e.widget.textCursor();
        c.setPosition(4);
        const QPoint at = e.widget.cursorRect(c).center();
        QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(reports.count(), 0);
        QTRY_VERIFY(reports.count() > 0);
        QTest::qWait(10);
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.last().first().toLongLong(), 4);

        // Extending the selection from the same start reports nothing.
        QTest::keyClick(&e.widget, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&e.widget, Qt::Key_Right, Qt::ShiftModifier);
        QTest::qWait(10);
        QCOMPARE(reports.count(), 1);
    }

    void tintsEndTogether()
    {
        Editor e;
        e.set(QStringLiteral("hello world and more"));
        e.widget.flashHighlight({0, 0});
        e.widget.flashHighlight({15, 10});
        QVERIFY(e.widget.tintRanges().isEmpty());

        QElapsedTimer clock;
        clock.start();
        e.widget.flashHighlight({0, 5});
        QTest::qWait(300);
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
        e.set(QStringLiteral("[cue] text"), EditorRange{8, 5});
        QCOMPARE(e.widget.tintRanges().size(), 1);
    }

    void typingRemovesTints()
    {
        Editor e;
        e.set(QStringLiteral("hello world"));
        e.widget.flashHighlight({0, 5});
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
        e.set(QStringLiteral("cafe\u0301"));
        QCOMPARE(e.widget.text(), QStringLiteral("caf\u00e9"));
        QCOMPARE(e.widget.textCursor().position(), 2);
    }

    void restylingWritesNothingBack()
    {
        Editor e;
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
        QTest::newRow("non-breaking space") << QStringLiteral("a\u00a0b") << QStringLiteral("a\u00a0b");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\u2028b");
        QTest::newRow("tab and line feeds") << QStringLiteral("a\tb\n\nc\n") << QStringLiteral("a\tb\n\nc\n");
        QTest::newRow("emoji") << QStringLiteral("👋🏽 hi") << QStringLiteral("👋🏽 hi");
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
        e.set(text);
        QCOMPARE(e.widget.textCursor().position(), 1);
        e.widget.moveCursor(QTextCursor::End);
        QTest::keyClicks(&e.widget, QStringLiteral("x"));
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.first().first().toString(), held + u'x');
    }

    void positionsCountUtf16Units()
    {
        Editor e;
        e.set(QStringLiteral("👋🏽 [hi]"));
        QCOMPARE(e.widget.annotationRanges(), (Ranges{{5, 4}}));
        e.set(QStringLiteral("👋🏽 [hi]"), {}, 5);
        QCOMPARE(e.widget.textCursor().position(), 5);
    }
};

QTEST_MAIN(TestHighlightingTextEditor)
#include "tst_highlightingtexteditor.moc"
