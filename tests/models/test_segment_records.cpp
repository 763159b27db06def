/*
 * Tests segments, their rules and their memberships, first in memory and then through repositories
 * on a TestDatabase. The in-memory tests check that a bad value raises ValidationError with a
 * fixed text, and that rule values survive being stored as JSON text. The database tests create
 * parents before children, because a child takes its parent's id from the object that create has
 * filled in. A function ending in _data supplies rows, and Qt Test runs the function it is named
 * after once for each row.
 */
#include "models/Segment.h"
#include "models/SegmentMembership.h"
#include "models/Subscriber.h"
#include "models/ValidationError.h"
#include "repositories/BaseRepository.h"
#include "support/TestDatabase.h"
#include "utils/DateTimeText.h"

#include <QJsonArray>
#include <QTest>

using namespace brevlon;

Q_DECLARE_METATYPE(QJsonValue)

class TestSegmentRecords : public QObject {
    Q_OBJECT
  private slots:
    void segment_checks() {
        Segment s("  Gmail Users ");
        QCOMPARE(s.name(), QStringLiteral("Gmail Users"));
        QCOMPARE(s.combine_operator(), QStringLiteral("and"));
        QVERIFY(s.is_active());
        QVERIFY(!s.subscriber_count() && !s.last_calculated_at());
        // A null string and one of spaces are both refused. QFAIL ends the test if one is
        // accepted, so the name checked after the loop has been through two failed calls.
        for (const QString& blank : {QString(), QStringLiteral("   ")}) {
            try {
                s.set_name(blank);
                QFAIL("blank name accepted");
            } catch (const ValidationError& e) {
                QCOMPARE(e.message(), QStringLiteral("Segment name is required"));
            }
        }
        QCOMPARE(s.name(), QStringLiteral("Gmail Users"));
        s.set_combine_operator("or");
        QCOMPARE(s.get_combine_operator(), SegmentCombineOperator::OR);
        // Matching is case-sensitive: AND is refused although "and" is the default. The message
        // quotes the input as given.
        try {
            s.set_combine_operator("AND");
            QFAIL("upper-case operator accepted");
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid combine operator: AND"));
        }
        QCOMPARE(s.combine_operator(), QStringLiteral("or"));
    }

    void rule_checks_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("error");
        QTest::newRow("valid") << "days_since_last_engagement"
                               << "not_in_last_days"
                               << "";
        QTest::newRow("unknown field") << "phone"
                                       << "equals"
                                       << "Invalid segment field: phone";
        QTest::newRow("enumerator name is not a value") << "EMAIL"
                                                        << "equals"
                                                        << "Invalid segment field: EMAIL";
        QTest::newRow("unknown operator") << "email"
                                          << "like"
                                          << "Invalid segment operator: like";
        QTest::newRow("empty operator") << "email"
                                        << ""
                                        << "Invalid segment operator: ";
    }
    // Each row runs twice, through the constructor and through the setters, and both ways must
    // give the same message. When nothing is thrown the result is a null string, which QString
    // comparison treats as equal to an empty error column.
    void rule_checks() {
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QString, error);
        const auto message_of = [](const std::function<void()>& fn) {
            try {
                fn();
            } catch (const ValidationError& e) {
                return e.message();
            }
            return QString();
        };
        QCOMPARE(message_of([&] { SegmentRule(1, field, op); }), error);
        // A failed assignment leaves the stored value alone.
        SegmentRule rule(1, SegmentField::EMAIL, SegmentOperator::EQUALS);
        // set_field runs first, so its exception skips set_op. In the row with phone the rule
        // keeps email and equals; in the row with like, set_field succeeds and the operator stays
        // at equals.
        QCOMPARE(message_of([&] {
                     rule.set_field(field);
                     rule.set_op(op);
                 }),
                 error);
        const bool field_ok = enum_from_value<SegmentField>(field).has_value();
        QCOMPARE(rule.field(), field_ok ? field : QStringLiteral("email"));
        QCOMPARE(rule.op(), field_ok && error.isEmpty() ? op : QStringLiteral("equals"));
    }

    void value_encoding_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("stored");
        // Text 7 and number 7 must stay apart in storage, so text keeps its JSON quotes: three
        // characters against one.
        QTest::newRow("text 7") << QJsonValue("7") << "\"7\"";
        QTest::newRow("number 7") << QJsonValue(7) << "7";
        QTest::newRow("fraction") << QJsonValue(0.25) << "0.25";
        QTest::newRow("boolean") << QJsonValue(true) << "true";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("list") << QJsonValue(QJsonArray{"a", 2}) << "[\"a\",2]";
        QTest::newRow("quotes and accents") << QJsonValue("say \"hé\"") << "\"say \\\"hé\\\"\"";
    }
    void value_encoding() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, stored);
        SegmentRule rule(1, SegmentField::NAME, SegmentOperator::EQUALS, value);
        QCOMPARE(rule.value_json(), stored);
        // QCOMPARE takes a null and an empty QString as equal, so nullness needs its own check. A
        // JSON null is stored as a null string, not as the word null.
        QCOMPARE(rule.value_json().isNull(), stored.isNull());
        QCOMPARE(rule.get_value(), value);
        QCOMPARE(rule.get_value().type(), value.type());
    }

    void undecodable_value() {
        // set_value_json takes the text unchecked, and the error comes only when get_value decodes
        // it. An exception from the setter would escape the loop and fail the test.
        SegmentRule rule(1, SegmentField::NAME, SegmentOperator::EQUALS);
        for (const QString& bad : {QStringLiteral("{"), QStringLiteral("1,2"), QStringLiteral("")}) {
            rule.set_value_json(bad);
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, rule.get_value());
        }
    }

    void rule_dict() {
        SegmentRule rule(3, SegmentField::TAGS, SegmentOperator::IN_LIST, QJsonArray{"a", "b"}, 2);
        rule.set_id(9);
        const QVariantMap d = rule.to_dict();
        // QVariantMap keeps its keys sorted, so this list is alphabetical. It also fails on a
        // missing or extra key.
        QCOMPARE(d.keys(), QStringList({"field", "id", "operator", "order", "value"}));
        QCOMPARE(d.value("value").toStringList(), QStringList({"a", "b"}));
        QCOMPARE(d.value("operator").toString(), QStringLiteral("in_list"));
        QCOMPARE(d.value("order").toInt(), 2);
    }

    void add_rule_positions() {
        Segment s("S");
        s.set_id(5);
        SegmentRule& first = s.add_rule(SegmentField::EMAIL, SegmentOperator::CONTAINS, QJsonValue("x"));
        QCOMPARE(first.order(), 0);
        QCOMPARE(first.segment_id(), std::optional<qint64>(5));
        s.add_rule(SegmentField::NAME, SegmentOperator::IS_EMPTY);
        QCOMPARE(s.rules().back().order(), 1);
        QVERIFY(s.rules().back().value_json().isNull());
        s.add_rule("tags", "equals", QJsonValue("vip"), 0);
        QCOMPARE(s.rules().size(), size_t(3));
        // Order 0 given later still sorts after the existing order-0 rule, before order 1.
        QCOMPARE(s.rules()[1].field(), QStringLiteral("tags"));
        // With no order given, a rule gets the number of rules already present. The orders so far
        // are 0, 0 and 1, so the new one gets 3, not the highest plus one.
        QCOMPARE(s.add_rule(SegmentField::EMAIL, SegmentOperator::IS_TRUE).order(), 3);
        QVERIFY_THROWS_EXCEPTION(ValidationError, s.add_rule("nope", "equals"));
        QCOMPARE(s.rules().size(), size_t(4));
    }

    void counts() {
        Segment s("S");
        const QDateTime before = utc_now();
        s.update_count(12);
        QCOMPARE(s.subscriber_count(), std::optional<qint64>(12));
        QVERIFY(s.last_calculated_at() && *s.last_calculated_at() >= before);
        s.clear_count();
        QVERIFY(!s.subscriber_count() && !s.last_calculated_at());
        QVERIFY(s.to_dict().value("subscriber_count").isNull());
    }

    void stored_and_read_back() {
        test::TestDatabase db;
        BaseRepository<Segment> segments(db.session());
        BaseRepository<SegmentRule> rules(db.session());
        Segment s("Donors", "big givers", SegmentCombineOperator::OR, false);
        // Setting a count before create makes the comparison below cover a filled count as well.
        s.update_count(4);
        segments.create(s);
        std::optional<Segment> back = segments.get_by_id(*s.id());
        QVERIFY(back);
        QCOMPARE(back->to_dict(), s.to_dict());

        SegmentRule rule(*s.id(), SegmentField::OPEN_RATE, SegmentOperator::BETWEEN, QJsonArray{0.1, 0.5}, 7);
        rules.create(rule);
        // Order goes from 7 to 8 after the insert, so reading back 8 shows that update wrote the
        // row.
        rule.set_order(8);
        rules.update(rule);
        std::optional<SegmentRule> rb = rules.get_by_id(*rule.id());
        QVERIFY(rb);
        QCOMPARE(rb->to_dict(), rule.to_dict());
        QCOMPARE(rb->segment_id(), s.id());
    }

    void deletes() {
        test::TestDatabase db;
        Session& session = db.session();
        BaseRepository<Subscriber> subscribers(session);
        BaseRepository<Segment> segments(session);
        BaseRepository<SegmentRule> rules(session);
        BaseRepository<SegmentMembership> memberships(session);
        Subscriber a("a@example.org"), b("b@example.org");
        subscribers.create(a);
        subscribers.create(b);
        Segment keep("Keep"), gone("Gone");
        segments.create(keep);
        segments.create(gone);
        // Two segments, each with one rule and both subscribers, make 2 rules and 4 memberships.
        // The counts below start from these numbers.
        for (Segment* seg : {&keep, &gone}) {
            SegmentRule r(*seg->id(), SegmentField::EMAIL, SegmentOperator::IS_NOT_EMPTY);
            rules.create(r);
            for (Subscriber* sub : {&a, &b}) {
                SegmentMembership m(*seg->id(), *sub->id());
                memberships.create(m);
            }
        }
        const QString now = to_db_text(utc_now());
        session.execute(QStringLiteral("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status, "
                                       "segment_id) VALUES (?, ?, 'c', 's', 'b', 'draft', ?)"),
                        {now, now, *gone.id()});
        const qint64 campaign = session.last_insert_id();

        // Deleting gone takes its rule and its two memberships with it, leaving 1 and 2. The
        // campaign is not deleted: its segment_id turns null and the row stays.
        segments.delete_record(gone);
        QCOMPARE(rules.count(), 1);
        QCOMPARE(memberships.count(), 2);
        QVERIFY(session.scalar("SELECT segment_id FROM campaigns WHERE id = ?", {campaign}).isNull());
        QCOMPARE(session.scalar("SELECT COUNT(*) FROM campaigns").toInt(), 1);

        // Plain SQL goes round the repositories, so the database itself has to remove the
        // subscriber's membership. Of the two left, the one joining b and keep remains.
        session.execute(QStringLiteral("DELETE FROM subscribers WHERE id = ?"), {*a.id()});
        QCOMPARE(memberships.count(), 1);
        QCOMPARE(memberships.get_all().front().subscriber_id(), *b.id());
        QCOMPARE(memberships.get_all().front().segment_id(), *keep.id());
    }

    void membership_defaults() {
        // Without a time argument the membership takes the current time. to_dict writes a time
        // with a T and no zone suffix, while the database text has a space.
        const QDateTime before = utc_now();
        SegmentMembership m(1, 2);
        QVERIFY(m.added_at() >= before);
        const QDateTime fixed = *from_db_text("2025-01-02 03:04:05");
        QCOMPARE(SegmentMembership(1, 2, fixed).to_dict().value("added_at").toString(),
                 QStringLiteral("2025-01-02T03:04:05"));
    }
};

// The class is declared in a .cpp file, so the .moc include after this line is needed to compile
// in the code that moc makes for Q_OBJECT.
QTEST_GUILESS_MAIN(TestSegmentRecords)
#include "test_segment_records.moc"
