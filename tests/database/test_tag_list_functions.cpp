/*
 * Runs each pair of tag list and tag through the SQL function tags_has on a real session and
 * compares the 1 or 0 it returns. The rows mix plain ASCII input with input that needs Unicode
 * rules, and both must give the same kind of answer.
 */
#include "support/TestDatabase.h"

#include <QTest>

using namespace brevlon;

// tags_has runs per row in whole-list scans and compares plain ASCII in place;
// it must answer as the record's rule does (trimmed pieces, case ignored).
class TestTagListFunctions : public QObject {
    Q_OBJECT

  private slots:
    void has_follows_the_record_rule_data() {
        QTest::addColumn<QVariant>("tags");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact") << QVariant("news,donors") << "donors" << 1;
        QTest::newRow("case ignored") << QVariant("News,Donors") << "dONORS" << 1;
        // Both the stored pieces and the tag asked for are trimmed, tabs and line breaks included.
        QTest::newRow("spaces around") << QVariant(" news ,\tdonors ") << " donors\n" << 1;
        // Together with the next row this rules out prefix matching in either direction.
        QTest::newRow("prefix is not the tag") << QVariant("newsletter") << "news" << 0;
        QTest::newRow("longer is not the tag") << QVariant("news") << "newsletter" << 0;
        QTest::newRow("empty pieces skipped") << QVariant(",, news,,") << "news" << 1;
        // An empty QVariant is bound as NULL, the value of a subscriber without tags.
        QTest::newRow("no tags") << QVariant() << "news" << 0;
        // The blank piece and the blank tag both trim to nothing, yet must not count as a match.
        QTest::newRow("empty tag never held") << QVariant("news, ,") << " " << 0;
        QTest::newRow("non-ASCII case ignored")
            << QVariant(QString::fromUtf8("Ärzte,news")) << QString::fromUtf8("ärzte") << 1;
        QTest::newRow("non-ASCII space trimmed") << QVariant(QString::fromUtf8("\u00a0donors\u00a0")) << "donors" << 1;
        QTest::newRow("non-ASCII blank piece is no tag")
            << QVariant(QString::fromUtf8("news,\u00a0")) << QString::fromUtf8("\u00a0") << 0;
        // The tag is pure ASCII but the list is not: U+212A lowercases to a plain k, so a
        // byte-by-byte ASCII comparison would miss it.
        QTest::newRow("Kelvin sign folds to k") << QVariant(QString::fromUtf8("\u212aids")) << "kids" << 1;
    }

    void has_follows_the_record_rule() {
        QFETCH(QVariant, tags);
        QFETCH(QString, tag);
        QFETCH(int, expected);
        test::TestDatabase db;
        QCOMPARE(db.session().scalar("SELECT tags_has(?, ?)", {tags, tag}).toInt(), expected);
    }
};

QTEST_GUILESS_MAIN(TestTagListFunctions)
#include "test_tag_list_functions.moc"
