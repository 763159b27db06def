/*
 * Checks the conversion of HTML mail bodies to plain text, with one HTML string and its exact
 * expected text per row.
 */
#include "services/sending/PlainTextFromHtml.h"

#include <QTest>

using namespace brevlon;

class TestPlainTextFromHtml : public QObject {
    Q_OBJECT

  private slots:
    void converts_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // A paragraph end becomes a blank line and a br a single line break, while line breaks and
        // runs of spaces in the source shrink to one space.
        QTest::newRow("paragraphs and breaks") << "<p>Dear Ann,</p>\n<p>The garden\n   opens<br>on Sunday.</p>"
                                               << "Dear Ann,\n\nThe garden opens\non Sunday.";
        QTest::newRow("head, style, script and comments dropped")
            << "<html><head><title>T</title><style>p{color:red}</style></head><body><!-- x --><script>alert(1)"
               "</script><p>Hi</p></body></html>"
            << "Hi";
        QTest::newRow("link with its address") << "<p>See <a href=\"https://example.org/x\">our <b>news</b></a>.</p>"
                                               << "See our news (https://example.org/x).";
        // The address is not repeated in brackets when the link text already shows it.
        QTest::newRow("link whose text is its address") << "<a href='mailto:a@example.org'>mailto:a@example.org</a>"
                                                        << "mailto:a@example.org";
        QTest::newRow("list items") << "<ul><li>One</li><li>Two</li></ul>"
                                    << "- One\n- Two";
        // Named, decimal and hexadecimal references are decoded. The space and the nbsp after it
        // merge into one space, and an unknown name stays as written.
        QTest::newRow("character references") << "<p>Fish &amp; Chips &lt;3 &#8364;5 &#x263A; &nbsp;&unknown;</p>"
                                              << "Fish & Chips <3 €5 ☺ &unknown;";
        // Cells are separated by a space, rows by a blank line.
        QTest::newRow("table cells") << "<table><tr><td>A</td><td>B</td></tr><tr><td>C</td></tr></table>"
                                     << "A B\n\nC";
        QTest::newRow("empty") << ""
                               << "";
    }
    void converts() {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(PlainTextFromHtml::convert(html), text);
    }
};

QTEST_GUILESS_MAIN(TestPlainTextFromHtml)
#include "test_plain_text_from_html.moc"
