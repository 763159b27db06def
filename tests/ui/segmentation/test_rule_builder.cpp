/*
 * Exercises a single segment rule row: the chosen field refills the operator list, the chosen
 * operator decides whether a text box, a number box or no input is shown, and the value read back
 * depends on that pair. Tests either work the inner widgets like a user or load a stored rule with
 * set_rule(), then read the value, validity and problem text. A slot ending in _data fills a
 * table, and Qt Test runs the slot of the same name once per row. Each test builds its own widget,
 * so nothing carries over between them.
 */
#include "ui/segmentation/RuleBuilderWidget.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace brevlon;

namespace {

QStringList items_of(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Which value input an operator shows: none, text or number.
QString shown_input(const RuleBuilderWidget& rule) {
    // The rule widget is not shown in these tests, so isVisible() would be false for its children;
    // isVisibleTo() tells whether they would appear along with it.
    if (rule.number_input()->isVisibleTo(&rule))
        return QStringLiteral("number");
    return rule.text_input()->isVisibleTo(&rule) ? QStringLiteral("text") : QStringLiteral("none");
}

} // namespace

class TestRuleBuilder : public QObject {
    Q_OBJECT

  private slots:
    void starts_on_email_equals() {
        RuleBuilderWidget rule;
        QCOMPARE(rule.field_box()->count(), 17);
        QCOMPARE(rule.field_box()->currentText(), QStringLiteral("Email"));
        QCOMPARE(rule.operator_box()->currentText(), QStringLiteral("equals"));
        QCOMPARE(shown_input(rule), QStringLiteral("text"));
        QVERIFY(!rule.is_valid()); // no value yet
        QCOMPARE(rule.remove_button()->text(), QStringLiteral("X"));
        // The temporary widget lives until the end of the full expression, so its button pointer
        // is tested while the widget still exists.
        QVERIFY(!RuleBuilderWidget(nullptr, false).remove_button());
    }

    // The two lists run in parallel: inputs[i] is the input expected for operators[i], so they
    // need equal lengths.
    void operators_follow_the_field_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("operators");
        QTest::addColumn<QStringList>("inputs");
        QTest::newRow("boolean") << "Has Consent" << QStringList{"is true", "is false"} << QStringList{"none", "none"};
        QTest::newRow("date") << "Last Open Date"
                              << QStringList{"is before", "is after", "is within last N days",
                                             "is not within last N days"}
                              << QStringList{"text", "text", "number", "number"};
        QTest::newRow("tag") << "Tags" << QStringList{"equals",           "does not equal", "contains",
                                                      "does not contain", "is empty",       "is not empty"}
                             << QStringList{"text", "text", "text", "text", "none", "none"};
        // A number compared with "equals" is stored as a number, so it can ever match.
        QTest::newRow("numeric") << "Total Opens" << QStringList{"equals",       "does not equal", "is greater than",
                                                                 "is less than", "is at least",    "is at most"}
                                 << QStringList{"number", "number", "number", "number", "number", "number"};
    }
    void operators_follow_the_field() {
        QFETCH(QString, field);
        QFETCH(QStringList, operators);
        QFETCH(QStringList, inputs);
        RuleBuilderWidget rule;
        QSignalSpy changed(&rule, &RuleBuilderWidget::changed);
        rule.field_box()->setCurrentText(field);
        // No row uses Email, the starting field, so selecting the row's field has to be a real
        // change and emit the signal.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(items_of(rule.operator_box()), operators);
        for (int i = 0; i < operators.size(); ++i) {
            rule.operator_box()->setCurrentIndex(i);
            QCOMPARE(shown_input(rule), inputs[i]);
        }
    }

    // Rates are typed in percent and stored as the fractions the engine compares.
    void rates_are_percent_on_screen_and_fractions_stored() {
        RuleBuilderWidget rule;
        rule.set_rule(SegmentField::OPEN_RATE, SegmentOperator::GREATER_THAN, QJsonValue(0.2));
        QCOMPARE(rule.number_input()->value(), 20.0); // not truncated to 0
        QCOMPARE(rule.get_value(), QJsonValue(0.2));
        // 12.5 percent must come back as 12.5 / 100 = 0.125, so the box has to keep a decimal for
        // rates, unlike the day count below.
        rule.number_input()->setValue(12.5);
        QCOMPARE(rule.get_value().toDouble(), 0.125);
        QCOMPARE(rule.to_dict().value("field"), QVariant("open_rate"));
        QCOMPARE(rule.to_dict().value("operator"), QVariant("greater_than"));
    }

    void numbers_and_days_are_whole_numbers() {
        RuleBuilderWidget rule;
        rule.set_rule(SegmentField::TOTAL_OPENS, SegmentOperator::EQUALS, QJsonValue(3));
        QCOMPARE(rule.get_value(), QJsonValue(qint64(3)));
        // QJsonValue reports any number as a double, integers included, so this rules out the text
        // "3", not a whole number.
        QVERIFY(rule.get_value().isDouble());
        rule.set_rule(SegmentField::LAST_OPEN_DATE, SegmentOperator::IN_LAST_DAYS, QJsonValue(30));
        QCOMPARE(rule.number_input()->decimals(), 0);
        QCOMPARE(rule.get_value(), QJsonValue(qint64(30)));
        // A value stored as text by an earlier editor still opens as the number.
        rule.set_rule(SegmentField::TOTAL_CLICKS, SegmentOperator::NOT_EQUALS, QJsonValue("4"));
        QCOMPARE(rule.get_value(), QJsonValue(qint64(4)));
    }

    void dates_are_checked_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("date") << "2024-05-06" << true;
        QTest::newRow("date and time") << "2024-05-06T07:08:09" << true;
        QTest::newRow("space separated") << "2024-05-06 07:08" << true;
        QTest::newRow("zone designator") << "2024-05-06T07:08:09Z" << false;
        QTest::newRow("offset") << "2024-05-06T07:08:09+02:00" << false;
        QTest::newRow("not a date") << "last tuesday" << false;
        // This has the right shape but names a day that does not exist, so checking the format
        // alone would not be enough.
        QTest::newRow("impossible day") << "2024-02-30" << false;
        QTest::newRow("blank") << "  " << false;
    }
    void dates_are_checked() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        RuleBuilderWidget rule;
        rule.set_rule(SegmentField::CONSENT_DATE, SegmentOperator::BEFORE, QJsonValue(text));
        QCOMPARE(rule.is_valid(), valid);
        QCOMPARE(rule.problem().isEmpty(), valid);
        // The text comes back unchanged even when it is refused, including the two spaces of the
        // blank row.
        QCOMPARE(rule.get_value(), QJsonValue(text));
    }

    void text_and_no_value_rules() {
        RuleBuilderWidget rule;
        rule.set_rule(SegmentField::EMAIL_DOMAIN, SegmentOperator::EQUALS, QJsonValue("gmail.com"));
        QVERIFY(rule.is_valid());
        rule.text_input()->setText("   ");
        QVERIFY(!rule.is_valid());
        QCOMPARE(rule.problem(), QStringLiteral("enter a value"));
        // The operator takes no value, so the row is valid with a null value, whatever text the
        // previous rule left behind.
        rule.set_rule(SegmentField::CONSENT_GIVEN, SegmentOperator::IS_TRUE);
        QVERIFY(rule.is_valid());
        QVERIFY(rule.get_value().isNull());
    }
};

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestRuleBuilder)
#include "test_rule_builder.moc"
