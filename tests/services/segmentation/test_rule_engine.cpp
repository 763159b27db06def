/*
 * Tests how a segment's rules pick subscribers, along three paths that have to tell the same
 * story: evaluating one rule or one subscriber, running a segment over the whole list, and
 * building a plain SQL query from its rules. Each test starts from the same three subscribers,
 * whose deliveries and events are placed at known distances from one moment, so expected counts,
 * rates and dates can be worked out by hand. Malformed rules must be logged and match nobody,
 * whereas a failing database must throw.
 */
#include "database/DatabaseError.h"
#include "repositories/SegmentRuleRepository.h"
#include "services/segmentation/SegmentEngine.h"
#include "support/LogCapture.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"
#include "utils/DateTimeText.h"

#include <QJsonArray>
#include <QTest>

using namespace brevlon;

Q_DECLARE_METATYPE(QJsonValue)

namespace {

// Keeps the order of the input, so comparing the result with a list checks ordering as well as
// membership. Each subscriber must already have an id, because the optional is dereferenced
// unchecked.
QList<qint64> ids_of(const std::vector<Subscriber>& subscribers) {
    QList<qint64> ids;
    for (const Subscriber& s : subscribers)
        ids << *s.id();
    return ids;
}

// Builds a segment that exists only in memory. The id of -1 stands in for a database id and comes
// back in the evaluation result, which combine() checks.
Segment unsaved(SegmentCombineOperator combine = SegmentCombineOperator::AND) {
    Segment segment(QStringLiteral("_preview_test"), QString(), combine);
    segment.set_id(-1);
    return segment;
}

} // namespace

// Qt Test runs init() before and cleanup() after every data row, but calls a _data slot once,
// ahead of the first init() for its rows. Data tables therefore can't use the database, the ids or
// the dates below; they hold literals that must be kept in step with the figures set up in init().
class TestRuleEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    // Base for all offsets in the fixture, read once per init() so that the distances between
    // events stay exact.
    QDateTime now_;
    // Filled by init() in this order, so the ids ascend from engaged_ through never_sent_ to
    // other_. Expected lists in the tests below rely on that order.
    qint64 engaged_ = 0, never_sent_ = 0, other_ = 0;
    QDateTime last_email_, last_open_, last_click_;

  private slots:
    // engaged: two logs, three opens of one message, one click, plus events that must not count.
    void init() {
        db_ = std::make_unique<test::TestDatabase>();
        Session& s = db_->session();
        test::SegmentFixture f(s);
        now_ = utc_now();
        engaged_ = f.subscriber("ann@mail.example.org", "Ann", "Volunteer, Donor", true, now_.addDays(-100));
        // No name, tags, consent, deliveries or events: this subscriber covers the null and zero
        // side of each field.
        never_sent_ = f.subscriber("bob@other.org");
        other_ = f.subscriber("cy@mail.example.org", "Cy", "donor");
        last_email_ = now_.addDays(-20);
        // A failed delivery still counts as received, which makes the total 2 and sets the divisor
        // for both rates.
        f.delivery(engaged_, now_.addDays(-40), "failed");
        f.delivery(engaged_, last_email_);
        // The extra hour puts the latest open 12 days and 1 hour back, so the count of whole days
        // is 12 and stays there however long the test takes.
        last_open_ = now_.addDays(-12).addSecs(-3600);
        f.event(engaged_, "open", now_.addDays(-19));
        f.event(engaged_, "open", now_.addDays(-15));
        f.event(engaged_, "open", last_open_);
        last_click_ = now_.addDays(-14);
        f.event(engaged_, "click", last_click_);
        // Neither this event nor the next may count: one has a type that is not engagement, the
        // other belongs to no subscriber. Both are newer than last_open_, so counting either would
        // turn 12 days since engagement into 1.
        f.event(engaged_, "delivered", now_.addDays(-1));
        f.event(std::nullopt, "open", now_.addDays(-1));
        // A simulated open is not the subscriber's engagement.
        f.event(engaged_, "open", now_.addDays(-1));
        // Finds the row through last_insert_rowid(), so it has to follow the insert directly;
        // another insert in between would mark the wrong event as simulated. The sim_ prefix is
        // what sets this open apart from the three real ones.
        s.execute("UPDATE email_events SET sg_event_id = 'sim_0123456789abcdef' WHERE id = last_insert_rowid()");
        // One delivery and one click give a click rate of 1, the upper contrast to the 0.5 of
        // engaged_.
        f.delivery(other_, now_.addDays(-200));
        f.event(other_, "click", now_.addDays(-2));
        s.commit();
    }
    // Tests are free to alter the schema, as database_errors_propagate() does, because the next
    // init() creates a new database.
    void cleanup() { db_.reset(); }

    void field_values_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("engaged");
        QTest::addColumn<QVariant>("never_sent");
        // An invalid QVariant, expected where a field has no value at all. Tags differ: a
        // subscriber without them yields an empty list, not null.
        const QVariant null;
        QTest::newRow("email") << "email" << QVariant("ann@mail.example.org") << QVariant("bob@other.org");
        QTest::newRow("name") << "name" << QVariant("Ann") << null;
        QTest::newRow("tags") << "tags" << QVariant(QStringList{"Volunteer", "Donor"}) << QVariant(QStringList{});
        QTest::newRow("consent") << "consent_given" << QVariant(true) << QVariant(false);
        QTest::newRow("domain") << "email_domain" << QVariant("mail.example.org") << QVariant("other.org");
        // The LL suffix matters: field_values() picks the rows for its whole-list check by the
        // LongLong or Double type, and a plain int would skip that check unnoticed.
        QTest::newRow("received") << "total_emails_received" << QVariant(2LL) << QVariant(0LL);
        QTest::newRow("opens") << "total_opens" << QVariant(3LL) << QVariant(0LL);
        QTest::newRow("clicks") << "total_clicks" << QVariant(1LL) << QVariant(0LL);
        // Opens are counted per event, not per message, so 3 opens over 2 deliveries give 1.5.
        // Without deliveries the rate is 0.0, not null.
        QTest::newRow("open rate over 1") << "open_rate" << QVariant(1.5) << QVariant(0.0);
        QTest::newRow("click rate") << "click_rate" << QVariant(0.5) << QVariant(0.0);
        // Someone who never opened or clicked has no last engagement, so the value is null; a zero
        // would read as engaged today.
        QTest::newRow("days since engagement") << "days_since_last_engagement" << QVariant(12LL) << null;
    }
    // Each field's value, read per subscriber and through a whole-list run.
    void field_values() {
        QFETCH(QString, field);
        QFETCH(QVariant, engaged);
        QFETCH(QVariant, never_sent);
        Session& s = db_->session();
        test::SegmentFixture f(s);
        RuleEvaluator evaluator(s);
        // The operator needs no comparison value, so one rule form serves all field types. Only
        // actual_value is checked here, not whether the rule matches.
        const SegmentRule rule(-1, field, "is_not_empty");
        QCOMPARE(evaluator.evaluate(rule, f.load(engaged_)).actual_value, engaged);
        QCOMPARE(evaluator.evaluate(rule, f.load(never_sent_)).actual_value, never_sent);
        if (engaged.typeId() == QMetaType::LongLong || engaged.typeId() == QMetaType::Double) {
            Segment segment = unsaved();
            segment.add_rule(field, "equals", QJsonValue::fromVariant(engaged));
            // Tests for membership, not an exact list, since others may share the figure:
            // total_clicks equals 1 holds for other_ too.
            QVERIFY(ids_of(SegmentEngine(s).get_matching_subscribers(segment)).contains(engaged_));
        }
    }

    // Kept apart from field_values() because the expected dates come from init() and are not known
    // when a data table is built.
    void date_fields() {
        Session& s = db_->session();
        test::SegmentFixture f(s);
        RuleEvaluator evaluator(s);
        const Subscriber engaged = f.load(engaged_);
        const auto value = [&](const char* field, const Subscriber& sub) {
            return evaluator.evaluate(SegmentRule(-1, field, "is_empty"), sub).actual_value;
        };
        // Compares instants in milliseconds, so the time zone in which either side is expressed
        // plays no part.
        const auto same_ms = [](const QVariant& v, const QDateTime& t) {
            return v.toDateTime().toMSecsSinceEpoch() == t.toMSecsSinceEpoch();
        };
        QVERIFY(same_ms(value("last_email_date", engaged), last_email_));
        QVERIFY(same_ms(value("last_open_date", engaged), last_open_));
        QVERIFY(same_ms(value("last_click_date", engaged), last_click_));
        // Dereferencing is fine only because init() gave engaged_ a consent date.
        QVERIFY(same_ms(value("consent_date", engaged), *engaged.consent_date()));
        QVERIFY(same_ms(value("created_at", engaged), engaged.created_at()));
        QVERIFY(same_ms(value("updated_at", engaged), engaged.updated_at()));
        const Subscriber never = f.load(never_sent_);
        for (const char* field : {"last_email_date", "last_open_date", "last_click_date", "consent_date"})
            QVERIFY2(value(field, never).isNull(), field);
    }

    // Rows written by other tools may keep capitals; the domain is compared in lower case.
    void domain_is_lower_cased() {
        Session& s = db_->session();
        const QString now = to_db_text(utc_now());
        // Inserts with raw SQL so that the capitals reach the table just as written, without
        // passing through the fixture.
        s.execute("INSERT INTO subscribers (created_at, updated_at, email, consent_given) "
                  "VALUES (?, ?, 'Mixed@Example.ORG', 0)",
                  {now, now});
        const qint64 id = s.last_insert_id();
        Segment segment = unsaved();
        segment.add_rule(SegmentField::EMAIL_DOMAIN, SegmentOperator::EQUALS, QJsonValue("example.org"));
        // The whole-list run has to lower the domain itself to find this row; the single
        // evaluation below checks the same for the value it reports.
        QCOMPARE(ids_of(SegmentEngine(s).get_matching_subscribers(segment)), QList<qint64>{id});
        const RuleEvaluationResult r =
            RuleEvaluator(s).evaluate(segment.rules().front(), test::SegmentFixture(s).load(id));
        QCOMPARE(r.actual_value, QVariant("example.org"));
    }

    // The whole-list run reads engagement with a few grouped queries; it must
    // agree with evaluating subscriber by subscriber.
    void whole_list_agrees_with_single_evaluation_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("tags") << "tags"
                              << "equals" << QJsonValue("donor");
        QTest::newRow("domain") << "email_domain"
                                << "ends_with" << QJsonValue("example.org");
        QTest::newRow("received") << "total_emails_received"
                                  << "greater_or_equal" << QJsonValue(1);
        QTest::newRow("clicks") << "total_clicks"
                                << "greater_than" << QJsonValue(0);
        QTest::newRow("open rate") << "open_rate"
                                   << "greater_than" << QJsonValue(0.2);
        // The rates are 0.5, 0.0 and 1.0, so less_than 1 takes engaged_ and never_sent_ and leaves
        // out other_.
        QTest::newRow("click rate") << "click_rate"
                                    << "less_than" << QJsonValue(1);
        QTest::newRow("last email") << "last_email_date"
                                    << "not_in_last_days" << QJsonValue(30);
        QTest::newRow("last open") << "last_open_date"
                                   << "in_last_days" << QJsonValue(13);
        QTest::newRow("last click") << "last_click_date"
                                    << "after" << QJsonValue("2000-01-01");
        // Days since engagement are 12, null and 2, so only other_ is below 5; null must not pass
        // as a small number.
        QTest::newRow("days since") << "days_since_last_engagement"
                                    << "less_than" << QJsonValue(5);
        QTest::newRow("consent date") << "consent_date"
                                      << "is_empty" << QJsonValue();
    }
    void whole_list_agrees_with_single_evaluation() {
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QJsonValue, value);
        Session& s = db_->session();
        SegmentEngine engine(s);
        Segment segment = unsaved();
        segment.add_rule(field, op, value);
        QList<qint64> one_by_one;
        // Evaluates each stored subscriber on its own to get the reference list, so no expected
        // ids have to be written into the data rows.
        for (const Subscriber& sub : BaseRepository<Subscriber>(s).get_all())
            if (engine.evaluate_subscriber(segment, sub).matches)
                one_by_one << *sub.id();
        QCOMPARE(ids_of(engine.get_matching_subscribers(segment)), one_by_one);
        QCOMPARE(engine.count_matching_subscribers(segment), qint64(one_by_one.size()));
        // Each rule must split the three subscribers. If both paths wrongly matched all or none,
        // they would still agree, and this check catches that. A new row needs a value that keeps
        // one or two of them.
        QVERIFY(!one_by_one.isEmpty() && one_by_one.size() < 3);
    }

    // Subscribers with only events or only deliveries sit between the others in id order.
    void whole_list_merges_delivery_and_event_figures() {
        Session& s = db_->session();
        test::SegmentFixture f(s);
        // Has an open but no delivery, while deliveries_only is the reverse. Both get higher ids
        // than the three from init(), so a merge that needs both kinds of figures for a subscriber
        // would lose them.
        const qint64 events_only = f.subscriber("ev@x.org");
        f.event(events_only, "open", now_.addDays(-3));
        const qint64 deliveries_only = f.subscriber("dl@x.org");
        f.delivery(deliveries_only, now_.addDays(-2));
        SegmentEngine engine(s);
        Segment segment = unsaved(SegmentCombineOperator::OR);
        // Each rule finds a different subscriber: one open belongs to events_only, a delivery 2
        // days ago to deliveries_only, and a click 2 days ago to other_. engaged_ fails all three
        // with 3 opens, a last delivery 20 days back and a click 14 days back.
        segment.add_rule(SegmentField::TOTAL_OPENS, SegmentOperator::EQUALS, QJsonValue(1));
        segment.add_rule(SegmentField::LAST_EMAIL_DATE, SegmentOperator::IN_LAST_DAYS, QJsonValue(3));
        segment.add_rule(SegmentField::LAST_CLICK_DATE, SegmentOperator::IN_LAST_DAYS, QJsonValue(3));
        QCOMPARE(ids_of(engine.get_matching_subscribers(segment)),
                 QList<qint64>({other_, events_only, deliveries_only}));
        Segment rate = unsaved();
        // With 1 open and 0 deliveries the rate is 0 instead of a division by zero. The second
        // rule removes those who have a rate of 0 because they opened nothing.
        rate.add_rule(SegmentField::OPEN_RATE, SegmentOperator::EQUALS, QJsonValue(0));
        rate.add_rule(SegmentField::TOTAL_OPENS, SegmentOperator::GREATER_THAN, QJsonValue(0));
        QCOMPARE(ids_of(engine.get_matching_subscribers(rate)), QList<qint64>{events_only});
    }

    // value_json holds the raw column text, so the inner quotes make a JSON string: "5" in quotes
    // is text and can't be compared with a count.
    void bad_input_logs_and_does_not_match_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value_json");
        QTest::addColumn<QString>("logged");
        QTest::newRow("number against text") << "total_opens"
                                             << "greater_than"
                                             << "\"5\""
                                             << "ERROR - Error evaluating rule";
        // Well formed, but February has no 30th day, so parsing must reject it and not roll over
        // into March.
        QTest::newRow("unparsable date") << "consent_date"
                                         << "before"
                                         << "\"2025-02-30\""
                                         << "ERROR - Error evaluating rule";
        QTest::newRow("zoned date") << "consent_date"
                                    << "after"
                                    << "\"2000-01-01T00:00:00Z\""
                                    << "ERROR - Error evaluating rule";
        QTest::newRow("fractional day count") << "created_at"
                                              << "in_last_days"
                                              << "\"7.5\""
                                              << "ERROR - Error evaluating rule";
        QTest::newRow("value not JSON") << "email"
                                        << "contains"
                                        << "{oops"
                                        << "ERROR - Error evaluating rule";
        // An unknown operator gives a warning that names the operator, whereas the other rows end
        // in an error that names the rule.
        QTest::newRow("unknown operator") << "email"
                                          << "like"
                                          << "\"a\""
                                          << "WARNING - Unknown operator: like";
        QTest::newRow("unknown field") << "phone"
                                       << "equals"
                                       << "\"1\""
                                       << "ERROR - Error evaluating rule";
    }
    // Stored rows are read without checks, so bad fields and operators can reach the engine.
    void bad_input_logs_and_does_not_match() {
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QString, value_json);
        QFETCH(QString, logged);
        Session& s = db_->session();
        const QString now = to_db_text(utc_now());
        s.execute("INSERT INTO segments (created_at, updated_at, name, combine_operator, is_active) "
                  "VALUES (?, ?, 'bad', 'or', 1)",
                  {now, now});
        const qint64 segment_id = s.last_insert_id();
        s.execute("INSERT INTO segment_rules (created_at, updated_at, segment_id, field, operator, value_json, "
                  "\"order\") VALUES (?, ?, ?, ?, ?, ?, 0)",
                  {now, now, segment_id, field, op, value_json});
        // Reads the rule back through the repository so that it carries its database id, which
        // both the result and the error message must show.
        const SegmentRule rule = SegmentRuleRepository(s).get_for_segment(segment_id).front();
        Segment segment = unsaved(SegmentCombineOperator::OR);
        segment.set_rules({rule});

        // Has to exist before the evaluation, or the messages checked below would not be captured.
        test::LogCapture log;
        RuleEvaluator evaluator(s);
        const RuleEvaluationResult result = evaluator.evaluate(rule, test::SegmentFixture(s).load(engaged_));
        QVERIFY(!result.matches);
        QCOMPARE(result.rule_id, rule.id());
        QVERIFY2(log.contains(logged), qPrintable(log.joined()));
        if (logged.startsWith("ERROR"))
            QVERIFY(log.contains(QStringLiteral("Error evaluating rule %1: ").arg(*rule.id())));
        // The broken rule must count as false and not be dropped: a segment without rules matches
        // everyone, which would give 3 here.
        QCOMPARE(SegmentEngine(s).count_matching_subscribers(segment), qint64(0));
    }

    void combine_data() {
        QTest::addColumn<bool>("use_or");
        QTest::addColumn<QString>("second_value");
        QTest::addColumn<bool>("matches");
        // First rule: name equals "nobody" (never holds); second: email_domain equals the value.
        QTest::newRow("and, second holds") << false << "mail.example.org" << false;
        QTest::newRow("or, only second holds") << true << "mail.example.org" << true;
        // No subscriber in the fixture has the domain x.org, so the whole-list run at the end of
        // combine() must come back empty as well.
        QTest::newRow("or, none holds") << true << "x.org" << false;
    }
    void combine() {
        QFETCH(bool, use_or);
        QFETCH(QString, second_value);
        QFETCH(bool, matches);
        Session& s = db_->session();
        Segment segment = unsaved(use_or ? SegmentCombineOperator::OR : SegmentCombineOperator::AND);
        segment.add_rule(SegmentField::NAME, SegmentOperator::EQUALS, QJsonValue("nobody"));
        segment.add_rule(SegmentField::EMAIL_DOMAIN, SegmentOperator::EQUALS, QJsonValue(second_value));
        SegmentEngine engine(s);
        const SegmentEvaluationResult r = engine.evaluate_subscriber(segment, test::SegmentFixture(s).load(engaged_));
        QCOMPARE(r.matches, matches);
        QCOMPARE(r.segment_id, std::optional<qint64>(-1));
        QCOMPARE(r.combine_operator, QString(use_or ? "or" : "and"));
        // No short cut: the second rule is evaluated even after the first failed under AND.
        QCOMPARE(r.rule_results.size(), size_t(2));
        QCOMPARE(r.rule_results[1].matches, second_value == "mail.example.org");
        QCOMPARE(r.rule_results[1].expected_value, QJsonValue(second_value));
        QCOMPARE(r.rule_results[1].field, QStringLiteral("email_domain"));
        // Only emptiness is compared, because under OR the domain mail.example.org also matches
        // other_, not just the subscriber evaluated above.
        QCOMPARE(engine.get_matching_subscribers(segment).empty(), !matches);
    }

    // An empty rule list holds under OR too, although a plain "any rule matches" over no rules
    // would be false.
    void no_rules_match_everyone() {
        SegmentEngine engine(db_->session());
        for (auto combine : {SegmentCombineOperator::AND, SegmentCombineOperator::OR}) {
            Segment segment = unsaved(combine);
            QCOMPARE(engine.count_matching_subscribers(segment), qint64(3));
            QVERIFY(engine.evaluate_subscriber(segment, test::SegmentFixture(db_->session()).load(other_)).matches);
        }
    }

    void limit_and_offset() {
        Session& s = db_->session();
        test::SegmentFixture f(s);
        QList<qint64> all{engaged_, never_sent_, other_};
        for (int i = 0; i < 3; ++i)
            all << f.subscriber(QStringLiteral("extra%1@x.org").arg(i));
        SegmentEngine engine(s);
        Segment segment = unsaved();
        segment.add_rule(SegmentField::EMAIL, SegmentOperator::NOT_CONTAINS, QJsonValue("bob"));
        all.removeOne(never_sent_);
        // After dropping Bob five matches remain: engaged_, other_ and three extras. Offset 1 and
        // limit 2 give other_ and the first extra. Applying the limit to table rows before the
        // rules would spend one place on Bob and return a single subscriber.
        QCOMPARE(ids_of(engine.get_matching_subscribers(segment, 2, 1)), all.mid(1, 2));
        QCOMPARE(ids_of(engine.get_matching_subscribers(segment)), all);
        // A limit of 0 means no limit, not an empty result.
        QCOMPARE(ids_of(engine.get_matching_subscribers(segment, 0)), all);
        // The offset skips matches, not table rows: skipping 4 of 5 leaves the last extra, while
        // skipping 4 of the 6 rows would leave two.
        QCOMPARE(ids_of(engine.get_matching_subscribers(segment, std::nullopt, 4)), all.mid(4));
        QVERIFY(engine.get_matching_subscribers(segment, 3, 10).empty());
        // Whole records come back, not only the columns the rules read.
        const Subscriber first = engine.get_matching_subscribers(segment, 1).front();
        QCOMPARE(first.name(), QStringLiteral("Ann"));
        QVERIFY(first.consent_date().has_value());
    }

    // Counterpart to the bad input test: a rule's own mistakes are logged and count as no match,
    // but a DatabaseError must pass through the whole-list run, the subscriber evaluation and the
    // single rule alike. Swallowing it would look like a segment nobody belongs to.
    void database_errors_propagate() {
        Session& s = db_->session();
        s.execute("DROP TABLE email_events");
        SegmentEngine engine(s);
        Segment segment = unsaved();
        segment.add_rule(SegmentField::TOTAL_OPENS, SegmentOperator::GREATER_THAN, QJsonValue(0));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, engine.count_matching_subscribers(segment));
        // Loading still works after the drop, so the exceptions below come from reading
        // engagement.
        const Subscriber sub = test::SegmentFixture(s).load(engaged_);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, engine.evaluate_subscriber(segment, sub));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, engine.evaluator().evaluate(segment.rules().front(), sub));
    }

    // An empty where text means that the rule was left out and nothing is filtered, so all 3
    // subscribers return. A clause of (0 = 1) is the opposite: the rule is kept but can match
    // nobody.
    void simple_query_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("rows");
        const QJsonValue none;
        QTest::newRow("equals is exact") << "email"
                                         << "equals" << QJsonValue("ANN@mail.example.org") << "(email = ?)" << 0;
        QTest::newRow("contains ignores case") << "email"
                                               << "contains" << QJsonValue("MAIL.") << "(lower(email) LIKE ?)" << 2;
        // A null name makes NOT ... LIKE null in SQL, so never_sent_ is left out along with Ann
        // and only Cy remains.
        QTest::newRow("not contains") << "name"
                                      << "not_contains" << QJsonValue("an") << "(NOT lower(name) LIKE ?)" << 1;
        QTest::newRow("starts") << "email"
                                << "starts_with" << QJsonValue("Bob") << "(lower(email) LIKE ?)" << 1;
        QTest::newRow("empty") << "name"
                               << "is_empty" << none << "(name IS NULL OR name = '')" << 1;
        QTest::newRow("true") << "consent_given"
                              << "is_true" << none << "(consent_given = 1)" << 1;
        QTest::newRow("before date") << "consent_date"
                                     << "before" << QJsonValue("2999-01-01") << "(consent_date < ?)" << 1;
        QTest::newRow("bad date matches nobody") << "consent_date"
                                                 << "before" << QJsonValue("soon") << "(0 = 1)" << 0;
        // Consent given 100 days ago is older than the limit; the two null dates fail the
        // comparison, so a missing date does not count as "not in the last days".
        QTest::newRow("last days null column") << "consent_date"
                                               << "not_in_last_days" << QJsonValue(1) << "(consent_date < ?)" << 1;
        QTest::newRow("in list") << "name"
                                 << "in_list" << QJsonValue(QJsonArray{"Ann", "Cy"}) << "(name IN (?, ?))" << 2;
        QTest::newRow("empty list") << "name"
                                    << "in_list" << QJsonValue(QJsonArray{}) << "(0 = 1)" << 0;
        QTest::newRow("between needs two") << "created_at"
                                           << "between" << QJsonValue(1) << "" << 3;
        // Engagement figures have no clause in this query, so it returns 3 although only engaged_
        // has more than one open. Callers can't treat the result as the full answer to such a
        // segment.
        QTest::newRow("engagement left out") << "total_opens"
                                             << "greater_than" << QJsonValue(1) << "" << 3;
        QTest::newRow("injection stays a value") << "name"
                                                 << "equals" << QJsonValue("x' OR '1'='1") << "(name = ?)" << 0;
    }
    void simple_query() {
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QJsonValue, value);
        QFETCH(QString, where);
        QFETCH(int, rows);
        Segment segment = unsaved();
        segment.add_rule(field, op, value);
        test::LogCapture log;
        const SubscriberQuery query = SegmentEngine(db_->session()).build_simple_query(segment);
        QCOMPARE(query.where(), where);
        // Values must travel as bound parameters and not appear in the SQL text. A new row needs a
        // string that isn't by chance part of the statement, such as a column name, or this check
        // fails for the wrong reason.
        if (value.isString())
            QVERIFY(!query.select_sql().contains(value.toString()));
        QCOMPARE(int(query.fetch(db_->session()).size()), rows);
        // fetch() and count() run separate statements, so both are held to the same number.
        QCOMPARE(query.count(db_->session()), qint64(rows));
        if (field == "total_opens")
            QVERIFY(log.contains("Rule field total_opens not supported in SQL query"));
    }

    void simple_query_joins_with_or() {
        Segment segment = unsaved(SegmentCombineOperator::OR);
        segment.add_rule(SegmentField::NAME, SegmentOperator::EQUALS, QJsonValue("Cy"));
        // Tags get no clause either, so the rule vanishes from the joined condition. Under OR this
        // narrows the result, since someone matching by tags alone would be missing; under AND,
        // leaving a rule out widens it.
        segment.add_rule(SegmentField::TAGS, SegmentOperator::CONTAINS, QJsonValue("x"));
        segment.add_rule(SegmentField::EMAIL, SegmentOperator::ENDS_WITH, QJsonValue("other.org"));
        const SubscriberQuery query = SegmentEngine(db_->session()).build_simple_query(segment);
        QCOMPARE(query.where(), QStringLiteral("(name = ?) OR (lower(email) LIKE ?)"));
        // Parameters follow the order of the placeholders, and the dropped tags rule leaves no
        // gap. For ends_with the wildcard is part of the bound value, not of the SQL.
        QCOMPARE(query.params(), QVariantList({"Cy", "%other.org"}));
        QCOMPARE(ids_of(query.fetch(db_->session())), QList<qint64>({never_sent_, other_}));
    }
};

QTEST_GUILESS_MAIN(TestRuleEngine)
#include "test_rule_engine.moc"
