/*
 * Runs a table of addresses through EmailAddressRule::matches and through a regular expression,
 * with the expected verdict written in each row, so a slip in any of the three shows up as a
 * failure.
 */
#include "utils/EmailAddressRule.h"

#include <QRegularExpression>
#include <QtTest>

using namespace brevlon;

class TestEmailAddressRule : public QObject {
    Q_OBJECT

  private slots:
    void rule_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a@b.co" << true;
        QTest::newRow("every local character") << "a_b%c+d-e.f@x.org" << true;
        QTest::newRow("upper case, digits and dots in the domain") << "A@1.2.ORG" << true;
        QTest::newRow("hyphen before the last dot") << "a@b-.org" << true;
        // The last dot separates the final label, and the dot before it counts as the one
        // character required in front. "a@.co" below has nothing there and fails.
        QTest::newRow("only dots before the last dot") << "a@..co" << true;
        QTest::newRow("one-letter last label") << "a@b.c" << false;
        QTest::newRow("digit in the last label") << "a@b.co1" << false;
        QTest::newRow("hyphen in the last label") << "a@b.o-rg" << false;
        QTest::newRow("nothing before the last dot") << "a@.co" << false;
        QTest::newRow("dot at the end") << "a@b.co." << false;
        QTest::newRow("no local part") << "@b.co" << false;
        QTest::newRow("no dot") << "a@localhost" << false;
        QTest::newRow("two at signs") << "a@b@c.org" << false;
        QTest::newRow("space") << "a b@c.org" << false;
        QTest::newRow("trailing line break") << "a@b.org\n" << false;
        QTest::newRow("letter outside ASCII in the local part") << QString::fromUtf8("ä@b.org") << false;
        // The "o" in the last label is not the ASCII letter, so a check based on Unicode letters
        // would wrongly accept it.
        QTest::newRow("look-alike letter in the last label") << QString::fromUtf8("a@b.cоm") << false;
        QTest::newRow("empty") << "" << false;
    }

    // The rule is the documented pattern; the check written by hand must
    // agree with it on every case.
    void rule() {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        static const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}")));
        QCOMPARE(pattern.match(address).hasMatch(), valid);
        QCOMPARE(EmailAddressRule::matches(address), valid);
    }
};

QTEST_GUILESS_MAIN(TestEmailAddressRule)
#include "test_email_address_rule.moc"
