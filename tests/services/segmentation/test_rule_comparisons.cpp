/*
 * Pins down how segment rules compare a subscriber's value with a stored one, mostly through a
 * large table of cases. The subscriber's value goes from QVariant to RuleValue, the rule's value
 * through the same JSON decoding as stored rules, and both meet in RuleComparator::compare with a
 * fixed current time. A comparison has three outcomes: true, false, or std::invalid_argument when
 * the kinds or the text do not allow one. Separate tests cover text ordering and the reading of
 * day counts.
 */
#include "models/SegmentRule.h"
#include "services/segmentation/RuleComparator.h"

#include <QTest>

#include <stdexcept>

using namespace brevlon;

namespace {

// A fixed noon, so rows about the last days have an exact cutoff: seven days back is June 8 at
// 12:00 UTC.
const QDateTime kNow(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);

// The callers' texts end in Z, so they are read as UTC and do not depend on the machine's zone.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// QStringList stands for the tags list; every other QVariant for its own kind.
RuleValue actual_of(const QVariant& v) {
    // An invalid QVariant, as made by the default constructor, stands for null.
    if (!v.isValid())
        return RuleValue();
    switch (v.typeId()) {
    case QMetaType::QStringList:
        return RuleValue::text_list(v.toStringList());
    // Booleans keep their own kind instead of becoming integers, because is_true must tell true
    // from 1.
    case QMetaType::Bool:
        return RuleValue::boolean(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return RuleValue::integer(v.toLongLong());
    case QMetaType::Double:
        return RuleValue::real(v.toDouble());
    case QMetaType::QDateTime:
        return RuleValue::date_time(v.toDateTime());
    // String literals in the table arrive here, as QVariant stores them as QString.
    default:
        return RuleValue::text(v.toString());
    }
}

} // namespace

// Each row: operator, the subscriber's value, the rule's stored JSON text and
// the outcome: "yes", "no" or "fails" (the comparison cannot be made).
class TestRuleComparisons : public QObject {
    Q_OBJECT
  private slots:
    // The expected column is JSON text, so quotes matter: 5 is a number and "\"5\"" a text.
    // Several rows differ in nothing else.
    void compare_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariant>("actual");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("outcome");
        const QVariant null;
        const QVariant tags = QStringList{"Volunteer", "Donor"};
        const QVariant no_tags = QStringList{};
        const QVariant five = qlonglong(5);
        const auto row = [](const char* name, const char* op, const QVariant& actual, const char* expected,
                            const char* outcome) { QTest::newRow(name) << op << actual << expected << outcome; };

        // Null equals null, but a null on one side only is a plain "no" and not a failure.
        row("eq both null", "equals", null, "null", "yes");
        row("eq null actual", "equals", null, "\"x\"", "no");
        row("eq null expected", "equals", "x", "null", "no");
        row("eq text ignores case", "equals", "Hello", "\"hELLO\"", "yes");
        // Against a list, equals asks whether one whole tag matches, ignoring case: "volunteer"
        // does, "vol" does not.
        row("eq tag ignores case", "equals", tags, "\"volunteer\"", "yes");
        row("eq tag is whole", "equals", tags, "\"vol\"", "no");
        row("eq no tags", "equals", no_tags, "\"x\"", "no");
        // Tags are texts, so a numeric rule value is turned into text before it is compared with
        // them. A numeric subscriber value gets no such treatment, as the "number never text" row
        // shows.
        row("eq tag number as text", "equals", QStringList{"5"}, "5", "yes");
        row("eq numbers", "equals", five, "5", "yes");
        row("eq int and real", "equals", five, "5.0", "yes");
        row("eq number never text", "equals", five, "\"5\"", "no");
        // A boolean compares with numbers as 1 or 0.
        row("eq true is 1", "equals", true, "1", "yes");
        row("eq false is 0", "equals", false, "0", "yes");
        row("eq booleans", "equals", true, "true", "yes");
        row("eq rate", "equals", 0.5, "0.5", "yes");
        // A date is never equal to a text, even one that spells the same moment. Equality answers
        // "no" here, while ordering the two fails.
        row("eq date and text differ", "equals", at("2025-01-01T00:00:00Z"), "\"2025-01-01T00:00:00\"", "no");
        row("ne null and text", "not_equals", null, "\"x\"", "yes");
        row("ne same text", "not_equals", "A", "\"a\"", "no");
        row("ne number and text", "not_equals", five, "\"5\"", "yes");

        row("contains ignores case", "contains", "Hello World", "\"O w\"", "yes");
        // Unlike equals, contains accepts part of a tag: "DON" is found in "Donor".
        row("contains tag part", "contains", tags, "\"DON\"", "yes");
        row("contains no tag part", "contains", tags, "\"x\"", "no");
        row("contains null actual", "contains", null, "\"a\"", "no");
        row("contains null expected", "contains", "abc", "null", "no");
        // The number is searched as its decimal text, 12345, in which 234 occurs.
        row("contains number as text", "contains", qlonglong(12345), "\"234\"", "yes");
        // The negated form is the exact opposite, so a null value, which contains nothing, gives
        // "yes".
        row("not contains null actual", "not_contains", null, "\"a\"", "yes");
        row("not contains present", "not_contains", "abc", "\"B\"", "no");
        row("starts", "starts_with", "Hello", "\"he\"", "yes");
        row("starts not", "starts_with", "Hello", "\"lo\"", "no");
        row("starts null", "starts_with", null, "\"he\"", "no");
        row("ends", "ends_with", "Hello", "\"LO\"", "yes");
        row("ends null expected", "ends_with", "Hello", "null", "no");

        row("empty null", "is_empty", null, "null", "yes");
        // A text of blanks alone counts as empty.
        row("empty blanks", "is_empty", "   ", "null", "yes");
        row("empty no tags", "is_empty", no_tags, "null", "yes");
        row("empty tags", "is_empty", tags, "null", "no");
        // Zero, false and a date are values, so they are not empty; null, blank text and a list
        // without tags are.
        row("empty zero", "is_empty", qlonglong(0), "null", "no");
        row("empty false", "is_empty", false, "null", "no");
        row("empty date", "is_empty", kNow, "null", "no");
        row("not empty text", "is_not_empty", "x", "null", "yes");
        row("not empty null", "is_not_empty", null, "null", "no");

        row("gt numbers", "greater_than", five, "3", "yes");
        row("gt equal", "greater_than", five, "5", "no");
        row("gt rate", "greater_than", 0.25, "0.2", "yes");
        row("gt boolean as number", "greater_than", true, "0", "yes");
        row("gt texts by code", "greater_than", "b", "\"a\"", "yes");
        // Ordering respects case, although equality ignores it: B has code 66 and a has 97, so B
        // comes first.
        row("gt capital before small", "greater_than", "B", "\"a\"", "no");
        // Values of different kinds have no order, so this throws. A null on either side is
        // answered with "no" instead.
        row("gt number and text fails", "greater_than", five, "\"3\"", "fails");
        row("gt date and text fails", "greater_than", kNow, "\"2025-01-01\"", "fails");
        row("gt list fails", "greater_than", tags, "1", "fails");
        row("gt null actual", "greater_than", null, "3", "no");
        row("gt null expected", "greater_than", five, "null", "no");
        row("lt", "less_than", qlonglong(3), "5", "yes");
        row("ge equal", "greater_or_equal", five, "5", "yes");
        row("le above", "less_or_equal", five, "4", "no");

        row("between inclusive high", "between", five, "[1, 5]", "yes");
        row("between inclusive low", "between", qlonglong(1), "[1, 5]", "yes");
        row("between below", "between", qlonglong(0), "[1, 5]", "no");
        // A range without two bounds matches nothing, and so does a value that is no list. Neither
        // is treated as an error.
        row("between one item", "between", five, "[1]", "no");
        row("between not a list", "between", five, "\"1-5\"", "no");
        row("between texts", "between", "m", "[\"a\", \"z\"]", "yes");
        // The range itself is well formed, but a number cannot be ordered against texts, so it
        // fails like greater_than does.
        row("between mixed kinds fails", "between", five, "[\"a\", \"z\"]", "fails");
        row("between null", "between", null, "[1, 2]", "no");

        row("before date text", "before", at("2024-12-31T23:59:59Z"), "\"2025-01-01\"", "yes");
        // A date without a time means midnight UTC at its start, and the comparison is strict:
        // midnight itself is neither before nor after that date.
        row("before midnight itself", "before", at("2025-01-01T00:00:00Z"), "\"2025-01-01\"", "no");
        row("before date and time", "before", at("2025-01-01T00:00:00Z"), "\"2025-01-01T00:00:01\"", "yes");
        // A blank may stand in place of the T, and fractions count: midnight is half a second
        // before 00:00:00.5.
        row("before blank separator", "before", at("2025-01-01T00:00:00Z"), "\"2025-01-01 00:00:00.5\"", "yes");
        row("before bad month fails", "before", kNow, "\"2025-13-01\"", "fails");
        row("before words fail", "before", kNow, "\"next week\"", "fails");
        // Rule dates must come without a zone. Even a Z, which would not change the moment, is
        // refused.
        row("before Z zone fails", "before", kNow, "\"2025-01-01T00:00:00Z\"", "fails");
        row("before offset fails", "before", kNow, "\"2025-01-01T00:00:00+02:00\"", "fails");
        row("before null actual", "before", null, "\"2025-01-01\"", "no");
        // The two sides differ: a missing subscriber value is "no", while a rule without a date
        // cannot be evaluated and fails.
        row("before null expected fails", "before", kNow, "null", "fails");
        row("before number and date fails", "before", kNow, "5", "fails");
        // Two numbers are ordered as usual; the operator fails on a number against a date, as in
        // the row above.
        row("before numbers", "before", qlonglong(3), "5", "yes");
        row("after", "after", at("2025-01-02T00:00:00Z"), "\"2025-01-01\"", "yes");
        row("after midnight itself", "after", at("2025-01-01T00:00:00Z"), "\"2025-01-01\"", "no");

        row("last days inside", "in_last_days", at("2025-06-10T00:00:00Z"), "7", "yes");
        row("last days text count", "in_last_days", at("2025-06-10T00:00:00Z"), "\"7\"", "yes");
        row("last days outside", "in_last_days", at("2025-06-01T00:00:00Z"), "7", "no");
        // The cutoff is included: exactly seven days before noon on June 15 is still inside.
        row("last days boundary", "in_last_days", at("2025-06-08T12:00:00Z"), "7", "yes");
        // 7.9 is cut to 7, which puts the cutoff at June 8, 12:00, an hour after this value.
        // Unrounded, 7.9 days would have included it.
        row("last days real truncated", "in_last_days", at("2025-06-08T11:00:00Z"), "7.9", "no");
        // A fraction is accepted as a JSON number but not as text, where a whole number is
        // required.
        row("last days fraction text fails", "in_last_days", kNow, "\"7.5\"", "fails");
        row("last days words fail", "in_last_days", kNow, "\"week\"", "fails");
        row("last days list fails", "in_last_days", kNow, "[7]", "fails");
        row("last days text actual fails", "in_last_days", "x", "7", "fails");
        row("last days null actual", "in_last_days", null, "7", "no");
        // The smallest 64-bit integer as a day count leads to no representable date, so the
        // comparison fails rather than wrapping round to a wrong cutoff.
        row("last days beyond any date fails", "in_last_days", kNow, "-9223372036854775808", "fails");
        row("last days text beyond any date fails", "in_last_days", kNow, "\"-9223372036854775808\"", "fails");
        row("last days null expected", "in_last_days", kNow, "null", "no");
        // A null value is decided before the count is read, so the bad "week" does no harm here.
        // With a real date the same count fails, as a later row shows.
        row("not last days null actual", "not_in_last_days", null, "\"week\"", "yes");
        row("not last days outside", "not_in_last_days", at("2025-06-01T00:00:00Z"), "7", "yes");
        row("not last days inside", "not_in_last_days", at("2025-06-10T00:00:00Z"), "7", "no");
        row("not last days bad count fails", "not_in_last_days", kNow, "\"week\"", "fails");

        row("true", "is_true", true, "null", "yes");
        // These two operators accept real booleans only: 1, "true" and null are not true, and
        // neither null nor 0 is false.
        row("true not 1", "is_true", qlonglong(1), "null", "no");
        row("true not text", "is_true", "true", "null", "no");
        row("true not null", "is_true", null, "null", "no");
        row("false", "is_false", false, "null", "yes");
        row("false not null", "is_false", null, "null", "no");
        row("false not 0", "is_false", qlonglong(0), "null", "no");

        row("in list text ignores case", "in_list", "Gmail.com", "[\"x\", \"gmail.COM\"]", "yes");
        row("in list numbers", "in_list", five, "[4, 5]", "yes");
        row("in list number not text", "in_list", five, "[\"5\"]", "no");
        // Not symmetric with the row above: a text value matches the number 5 through its text
        // form, while a number value does not match the text "5".
        row("in list text item as text", "in_list", "5", "[5]", "yes");
        row("in list not a list", "in_list", five, "5", "no");
        // Null is in no list, not even one that holds null, so not_in_list gives "yes" for it.
        row("in list null", "in_list", null, "[null]", "no");
        row("in list boolean as number", "in_list", true, "[1]", "yes");
        row("in list empty", "in_list", "x", "[]", "no");
        row("not in list", "not_in_list", "x", "[\"y\"]", "yes");
        row("not in list null", "not_in_list", null, "[\"x\"]", "yes");
        row("not in list present", "not_in_list", "Y", "[\"y\"]", "no");
    }

    void compare() {
        QFETCH(QString, op);
        QFETCH(QVariant, actual);
        QFETCH(QString, expected);
        QFETCH(QString, outcome);
        const std::optional<SegmentOperator> oper = enum_from_value<SegmentOperator>(op);
        // Checked before the dereference below, so a misspelt operator in the table fails its row
        // clearly.
        QVERIFY(oper);
        const RuleValue expected_value = RuleValue::from_json(SegmentRule::decode_value(expected));
        QString got;
        // Only std::invalid_argument maps to "fails". Another kind of exception is not caught here
        // and shows up as an error, not as an expected outcome.
        try {
            got = RuleComparator::compare(*oper, actual_of(actual), expected_value, kNow) ? "yes" : "no";
        } catch (const std::invalid_argument&) {
            got = "fails";
        }
        QCOMPARE(got, outcome);
    }

    // Characters beyond the basic plane order by code point, not by UTF-16 unit.
    void text_order_by_code_point() {
        // In UTF-16 this character starts with the unit 0xD83D, which is below 0xE000, so
        // comparing unit by unit would reverse the order. By code point, 0x1F600 is the larger.
        const RuleValue high = RuleValue::text(QString::fromUcs4(U"\U0001F600"));
        const RuleValue private_use = RuleValue::text(QString(QChar(0xE000)));
        QVERIFY(RuleComparator::order(high, private_use) > 0);
        // When one text is a prefix of the other, the shorter comes first.
        QVERIFY(RuleComparator::order(RuleValue::text("ab"), RuleValue::text("abc")) < 0);
    }

    // For rows that must fail, the days column is a placeholder; the exception comes before it is
    // compared.
    void whole_days_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qlonglong>("days");
        QTest::addColumn<bool>("fails");
        QTest::newRow("integer") << "30" << 30LL << false;
        QTest::newRow("negative") << "-2" << -2LL << false;
        QTest::newRow("real truncated") << "2.9" << 2LL << false;
        // Truncation goes toward zero, so -2.9 becomes -2, where rounding down would give -3.
        QTest::newRow("negative real toward zero") << "-2.9" << -2LL << false;
        // Surrounding blanks and a leading plus sign are tolerated in text counts.
        QTest::newRow("text with blanks and sign") << "\" +12 \"" << 12LL << false;
        QTest::newRow("boolean") << "true" << 1LL << false;
        QTest::newRow("text fraction") << "\"1.5\"" << 0LL << true;
        QTest::newRow("empty text") << "\"\"" << 0LL << true;
        QTest::newRow("object") << "{\"d\": 1}" << 0LL << true;
    }
    void whole_days() {
        QFETCH(QString, value);
        QFETCH(qlonglong, days);
        QFETCH(bool, fails);
        const RuleValue v = RuleValue::from_json(SegmentRule::decode_value(value));
        try {
            QCOMPARE(RuleComparator::whole_days(v), days);
            // Reached when no exception came, so a row that should have failed is caught here even
            // if its value happened to match.
            QVERIFY(!fails);
        } catch (const std::invalid_argument&) {
            QVERIFY(fails);
        }
    }
};

QTEST_GUILESS_MAIN(TestRuleComparisons)
#include "test_rule_comparisons.moc"
