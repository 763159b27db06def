#include "database/DatabaseError.h"
#include "models/ValidationError.h"
#include "services/segmentation/SegmentService.h"
#include "support/LogCapture.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"

#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace brevlon;

namespace {

// Keeps the order the service returned, so a comparison with gmail_ checks both who the members
// are and their sequence. The optional id is dereferenced unchecked, which holds for rows loaded
// from the database.
QList<qint64> ids_of(const std::vector<Subscriber>& subscribers) {
    QList<qint64> ids;
    for (const Subscriber& s : subscribers)
        ids << *s.id();
    return ids;
}

QStringList names_of(const std::vector<Segment>& segments) {
    QStringList names;
    for (const Segment& s : segments)
        names << s.name();
    return names;
}

// An argument left null adds no key at all, so a rule such as is_empty carries no value, and a
// rule without an order leaves the numbering to the service.
QVariantMap rule_map(const QString& field, const QString& op, const QVariant& value = QVariant(),
                     const QVariant& order = QVariant()) {
    QVariantMap map{{"field", field}, {"operator", op}};
    if (!value.isNull())
        map.insert("value", value);
    if (!order.isNull())
        map.insert("order", order);
    return map;
}

// Sets just the name and the rules; a test that needs OR, a description or an inactive segment
// changes the returned struct. With no rules the segment matches every subscriber.
SegmentCreateRequest request(const QString& name, QList<QVariantMap> rules = {}) {
    SegmentCreateRequest r;
    r.name = name;
    r.rules = std::move(rules);
    return r;
}

// Returns the text of a ValidationError, or a null string when fn() completes, so comparing with
// an expected message also fails if nothing was thrown. Exceptions of unrelated types pass through
// to the caller.
QString message_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ValidationError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Qt Test runs all the slots on one instance, so whatever must not carry over from test to test
// sits in db_ and gmail_, which init() sets again.
class TestSegmentService : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    QList<qint64> gmail_; // subscribers at gmail.com, in id order

  private slots:
    // Qt Test calls this before each test function and again for each data row, so a name used in
    // one row is free in the next.
    void init() {
        db_ = std::make_unique<test::TestDatabase>();
        test::SegmentFixture f(db_->session());
        // The first has a name and a tag and the second is given neither, which lets a rule on
        // name or tags split the two Gmail subscribers.
        gmail_ = {f.subscriber("a@gmail.com", "A", "vip"), f.subscriber("b@gmail.com")};
        f.subscriber("c@yahoo.com", "C", "vip");
        // Ends the seeding transaction, so that sessions other than this one see the subscribers
        // too.
        db_->session().commit();
    }
    void cleanup() { db_.reset(); }

    void create_with_rules() {
        SegmentService repo(db_->session());
        test::LogCapture log;
        // Blanks around the name are trimmed. The first two rules give no order and get their
        // positions, 0 and 1; the third gives 7 and keeps it, although its position is 2.
        SegmentCreateRequest r = request("  Gmail Users ", {rule_map("email_domain", "equals", "gmail.com"),
                                                            rule_map("name", "in_list", QStringList{"c", "x"}),
                                                            rule_map("name", "is_empty", QVariant(), 7)});
        r.description = "people on gmail";
        r.combine_operator = SegmentCombineOperator::OR;
        const Segment s = repo.create(r);
        QCOMPARE(s.name(), QStringLiteral("Gmail Users"));
        QCOMPARE(s.combine_operator(), QStringLiteral("or"));
        QCOMPARE(s.rules().size(), size_t(3));
        QCOMPARE(s.rules()[0].order(), 0);
        QCOMPARE(s.rules()[1].order(), 1);
        QCOMPARE(s.rules()[1].get_value(), QJsonValue(QJsonArray{"c", "x"}));
        QCOMPARE(s.rules()[2].order(), 7);
        // A rule created without a value keeps a null value_json.
        QVERIFY(s.rules()[2].value_json().isNull());
        QVERIFY(log.contains(QStringLiteral("Created segment: Gmail Users (id=%1)").arg(*s.id())));
        QVERIFY(log.contains(QStringLiteral("Added rule to segment %1: name in_list [\"c\",\"x\"]").arg(*s.id())));
        // Committed: another connection sees the segment and its rules.
        std::unique_ptr<Session> other = db_->new_session();
        QCOMPARE(SegmentService(*other).get_by_name("Gmail Users")->rules().size(), size_t(3));
        // The domain rule finds a and b, and in_list finds c, because "c" matches the name "C"
        // whatever the case. OR therefore gives 3, where AND would give 0: neither Gmail
        // subscriber has a name in the list.
        QCOMPARE(repo.count_members(*s.id()), qint64(3));
    }

    void name_conflicts() {
        SegmentService repo(db_->session());
        const Segment gmail = repo.create(request("Gmail"));
        const Segment other = repo.create(request("Other"));
        QCOMPARE(message_of([&] { repo.create(request("Gmail")); }),
                 QStringLiteral("Segment with name 'Gmail' already exists"));
        // The clash is found on the trimmed name, but the message quotes the name as it was
        // passed, blanks included. A name of blanks alone is trimmed to nothing and counts as
        // missing.
        QCOMPARE(message_of([&] { repo.create(request(" Gmail ")); }),
                 QStringLiteral("Segment with name ' Gmail ' already exists"));
        QCOMPARE(message_of([&] { repo.create(request("  ")); }), QStringLiteral("Segment name is required"));
        SegmentUpdateRequest rename;
        rename.name = "Gmail";
        // Renaming goes through the same check as creating, against the names of the other
        // segments.
        QCOMPARE(message_of([&] { repo.update(*other.id(), rename); }),
                 QStringLiteral("Segment with name 'Gmail' already exists"));
        // Its own name is no conflict; unset fields stay as they were.
        rename.description = "kept";
        QVERIFY(repo.update(*gmail.id(), rename));
        SegmentUpdateRequest only_active;
        only_active.is_active = false;
        const Segment updated = *repo.update(*gmail.id(), only_active);
        QCOMPARE(updated.name(), QStringLiteral("Gmail"));
        QCOMPARE(updated.description(), QStringLiteral("kept"));
        QVERIFY(!updated.is_active());
        // An unknown id gives an empty result, not an exception.
        QVERIFY(!repo.update(9999, only_active));
        // The refused calls left nothing behind: Gmail and Other are the only segments.
        QCOMPARE(repo.list_all().size(), size_t(2));
    }

    // Any change of rules makes the cached count unknown, so the next count is computed again.
    void count_cache_follows_rule_changes_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("after");
        QTest::newRow("add rule") << "add" << qint64(1);
        QTest::newRow("update rule") << "update" << qint64(2);
        QTest::newRow("remove rule") << "remove" << qint64(4);
    }
    void count_cache_follows_rule_changes() {
        QFETCH(QString, change);
        QFETCH(qint64, after);
        Session& s = db_->session();
        SegmentService repo(s);
        const Segment seg = repo.create(request("G", {rule_map("email", "contains", "gmail")}));
        const qint64 id = *seg.id();
        QCOMPARE(repo.count_members(id), qint64(2));
        QVERIFY(repo.get(id)->last_calculated_at());
        // The true count is now 3 while the cached one is still 2. That difference tells the
        // cached answer from the fresh one, which the argument false asks for.
        test::SegmentFixture(s).subscriber("d@gmail.com");
        QCOMPARE(repo.count_members(id), qint64(2)); // from the cache
        QCOMPARE(repo.count_members(id, false), qint64(3));

        if (change == "add") {
            repo.add_rule(id, SegmentField::NAME, SegmentOperator::EQUALS, QJsonValue("a"));
        } else if (change == "update") {
            // The nullopt keeps the field, email; the operator and the value are replaced.
            repo.update_rule(*seg.rules().front().id(), std::nullopt, QStringLiteral("starts_with"), QJsonValue("a"));
            test::SegmentFixture(s).subscriber("a2@yahoo.com");
        } else {
            QVERIFY(repo.remove_rule(*seg.rules().front().id()));
            QVERIFY(repo.get(id)->rules().empty());
        }
        // Loaded again because seg is a snapshot from creation and knows nothing of later writes.
        // The count and its time of calculation must be cleared together.
        const Segment changed = *repo.get(id);
        QVERIFY(!changed.subscriber_count());
        QVERIFY(!changed.last_calculated_at());
        QCOMPARE(repo.count_members(id), after);
        // Counting has stored the new number on the segment, so the cache is filled again.
        QCOMPARE(repo.get(id)->subscriber_count(), std::optional<qint64>(after));
    }

    // Counting several segments in one pass gives each the count it has on
    // its own, and stores it; a segment gone meanwhile has none.
    void refresh_counts_in_one_pass() {
        SegmentService repo(db_->session());
        SegmentCreateRequest either =
            request("Either", {rule_map("email_domain", "equals", "yahoo.com"), rule_map("tags", "contains", "vip")});
        either.combine_operator = SegmentCombineOperator::OR;
        // Expected in this order: Gmail 2 (a and b); Gmail VIP 1 (only a has the tag); Either 2 (c
        // by domain and by tag but counted once, a by tag); Everyone 3, having no rules. The last
        // id, 404, names no segment.
        const QList<qint64> ids{*repo.create(request("Gmail", {rule_map("email_domain", "equals", "gmail.com")})).id(),
                                *repo.create(request("Gmail VIP", {rule_map("email_domain", "equals", "gmail.com"),
                                                                   rule_map("tags", "contains", "vip")}))
                                     .id(),
                                *repo.create(either).id(),
                                *repo.create(request("Everyone")).id(),
                                *repo.create(request("Never opened", {rule_map("open_rate", "less_than", 0.5)})).id(),
                                404};
        const std::vector<std::optional<qint64>> counts = repo.refresh_counts(ids);
        QCOMPARE(counts.size(), size_t(6));
        // Stops before the last id, for which get() has nothing to dereference.
        for (qsizetype i = 0; i < ids.size() - 1; ++i) {
            const Segment segment = *repo.get(ids[i]);
            // Asks the engine and not count_members(), which could simply hand back the number
            // that refresh_counts() has just stored.
            const qint64 alone = repo.engine().count_matching_subscribers(segment);
            QCOMPARE(counts[size_t(i)], std::optional<qint64>(alone));
            QCOMPARE(segment.subscriber_count(), std::optional<qint64>(alone));
        }
        // The fixed numbers catch an error that the single count and the joint count would share.
        QCOMPARE(counts[0], std::optional<qint64>(2));
        QCOMPARE(counts[1], std::optional<qint64>(1));
        QCOMPARE(counts[2], std::optional<qint64>(2));
        QCOMPARE(counts[3], std::optional<qint64>(3));
        QCOMPARE(counts[5], std::nullopt);
    }

    void rule_operations_on_missing_rows() {
        // An id without a row is an ordinary answer for all these calls: false or an empty
        // optional, zero for a count, an empty list for a lookup. A count of 0 alone therefore
        // does not tell a missing segment from one without members.
        SegmentService repo(db_->session());
        QVERIFY(!repo.add_rule(404, "email", "equals"));
        QVERIFY(!repo.remove_rule(404));
        QVERIFY(!repo.update_rule(404, QStringLiteral("email"), std::nullopt));
        QVERIFY(!repo.delete_segment(404));
        QCOMPARE(repo.count_members(404), qint64(0));
        QCOMPARE(repo.refresh_membership(404), qint64(0));
        QVERIFY(repo.get_segment_members(404).empty());
        QVERIFY(repo.get_subscriber_segments(404).empty());
        QVERIFY(!repo.duplicate(404, "x"));
    }

    void update_rule_keeps_value_when_none_given() {
        SegmentService repo(db_->session());
        const Segment seg = repo.create(request("S", {rule_map("email", "contains", "gmail")}));
        // Arguments left out, here the operator as nullopt and the value by default, mean
        // unchanged and not cleared. What remains is name contains "gmail".
        const SegmentRule rule = *repo.update_rule(*seg.rules().front().id(), QStringLiteral("name"), std::nullopt);
        QCOMPARE(rule.field(), QStringLiteral("name"));
        QCOMPARE(rule.op(), QStringLiteral("contains"));
        QCOMPARE(rule.get_value(), QJsonValue("gmail"));
        QCOMPARE(message_of([&] { repo.update_rule(*rule.id(), QStringLiteral("phone"), std::nullopt); }),
                 QStringLiteral("Invalid segment field: phone"));
        // Loaded again to show that the refused change to phone did not reach the stored rule.
        QCOMPARE(repo.get(*seg.id())->rules().front().field(), QStringLiteral("name"));
    }

    void membership_table() {
        Session& s = db_->session();
        SegmentService repo(s);
        const qint64 id = *repo.create(request("G", {rule_map("email_domain", "equals", "gmail.com")})).id();
        // A second refresh must not pile up rows: two members stay two rows and not four, and both
        // carry the same added_at.
        QCOMPARE(repo.refresh_membership(id), qint64(2));
        QCOMPARE(repo.refresh_membership(id), qint64(2));
        QCOMPARE(s.scalar("SELECT COUNT(*) FROM segment_memberships").toInt(), 2);
        QCOMPARE(s.scalar("SELECT COUNT(DISTINCT added_at) FROM segment_memberships").toInt(), 1);
        QCOMPARE(repo.get(id)->subscriber_count(), std::optional<qint64>(2));

        // A later subscriber shows only when members are evaluated afresh.
        const qint64 late = test::SegmentFixture(s).subscriber("late@gmail.com");
        QCOMPARE(ids_of(repo.get_segment_members(id)), gmail_);
        // After the id come the limit, the offset and whether stored members may be used; nullopt
        // sets no limit.
        QCOMPARE(ids_of(repo.get_segment_members(id, std::nullopt, 0, false)), gmail_ + QList<qint64>{late});
        // Offset 1 skips a and limit 1 stops after b.
        QCOMPARE(ids_of(repo.get_segment_members(id, 1, 1)), QList<qint64>{gmail_[1]});
    }

    // A count alone writes no membership rows, so the cached path must not trust an empty table.
    void counted_but_never_refreshed_members_are_evaluated() {
        SegmentService repo(db_->session());
        const qint64 id = *repo.create(request("G", {rule_map("email_domain", "equals", "gmail.com")})).id();
        QCOMPARE(repo.count_members(id), qint64(2));
        QCOMPARE(ids_of(repo.get_segment_members(id)), gmail_);
        // Now the table does hold rows, a and b, but the rule added next makes them out of date.
        // Counting again caches 1 without touching those rows, so a cached count must not be taken
        // as a sign that the stored members are current. The right answer is a alone.
        repo.refresh_membership(id);
        repo.add_rule(id, SegmentField::NAME, SegmentOperator::EQUALS, QJsonValue("A"));
        QCOMPARE(repo.count_members(id), qint64(1));
        QCOMPARE(ids_of(repo.get_segment_members(id)), QList<qint64>{gmail_[0]});
    }

    void duplicate_copies_rules() {
        Session& s = db_->session();
        SegmentService repo(s);
        // Orders with gaps show that the copy keeps them; numbering by position would give 0, 1
        // and 2.
        SegmentCreateRequest r =
            request("Source", {rule_map("email", "contains", "gmail", 2), rule_map("tags", "equals", "vip", 5),
                               rule_map("total_opens", "greater_than", 3, 9)});
        r.combine_operator = SegmentCombineOperator::OR;
        r.is_active = false;
        const Segment source = repo.create(r);
        // Gives the source a cached count, without which the copy's unset count would show
        // nothing. The count stays with the source.
        repo.count_members(*source.id());
        const Segment copy = *repo.duplicate(*source.id(), "Copy");
        QCOMPARE(copy.description(), QStringLiteral("Copy of Source"));
        QCOMPARE(copy.combine_operator(), QStringLiteral("or"));
        QVERIFY(!copy.is_active());
        QVERIFY(!copy.subscriber_count());
        QCOMPARE(copy.rules().size(), size_t(3));
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(copy.rules()[i].field(), source.rules()[i].field());
            QCOMPARE(copy.rules()[i].value_json(), source.rules()[i].value_json());
            QCOMPARE(copy.rules()[i].order(), source.rules()[i].order());
            // The copied rules are rows of their own, so editing the copy cannot change the
            // source.
            QVERIFY(copy.rules()[i].id() != source.rules()[i].id());
        }
        QCOMPARE(repo.get(*source.id())->rules().size(), size_t(3));
        // The name "Copy" is taken by now. Here the clash surfaces as a DatabaseError, while
        // create() reports one as a ValidationError. The rollback then ends whatever transaction
        // the failure left open.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, repo.duplicate(*source.id(), "Copy"));
        s.rollback();
    }

    void delete_segment() {
        Session& s = db_->session();
        SegmentService repo(s);
        const qint64 id = *repo.create(request("G", {rule_map("email", "is_not_empty")})).id();
        // Fills segment_memberships first, so that the zero rows checked below mean rows removed
        // and not a table that was empty throughout.
        repo.refresh_membership(id);
        test::LogCapture log;
        QVERIFY(repo.delete_segment(id));
        QVERIFY(log.contains(QStringLiteral("Deleted segment: id=%1").arg(id)));
        QVERIFY(!repo.get(id));
        QCOMPARE(s.scalar("SELECT COUNT(*) FROM segment_rules").toInt(), 0);
        QCOMPARE(s.scalar("SELECT COUNT(*) FROM segment_memberships").toInt(), 0);
    }

    // The editor's save replaces every rule at once: a failure part-way leaves them as they were.
    void replace_is_one_transaction() {
        Session& s = db_->session();
        SegmentService repo(s);
        const qint64 id = *repo.create(request("G", {rule_map("email_domain", "equals", "gmail.com")})).id();
        QCOMPARE(repo.count_members(id), qint64(2));
        SegmentUpdateRequest rename;
        rename.name = "Renamed";
        rename.description = "kept?";
        // The new name and the first rule are valid; only the second rule fails, on its field.
        // Neither of the valid parts may be kept.
        QCOMPARE(message_of([&] {
                     repo.replace(id, rename, {rule_map("name", "equals", "A"), rule_map("phone", "equals", "1")});
                 }),
                 QStringLiteral("Invalid segment field: phone"));
        // A second session sees committed data only. It must find the old name, the old rule and
        // also the cached count of 2, since the rules it belongs to are still in force.
        std::unique_ptr<Session> other = db_->new_session();
        const Segment kept = *SegmentService(*other).get(id);
        QCOMPARE(kept.name(), QStringLiteral("G"));
        QCOMPARE(kept.rules().size(), size_t(1));
        QCOMPARE(kept.rules()[0].field(), QStringLiteral("email_domain"));
        QCOMPARE(kept.subscriber_count(), std::optional<qint64>(2));

        const Segment replaced =
            *repo.replace(id, rename, {rule_map("name", "equals", "A"), rule_map("tags", "contains", "vip")});
        QCOMPARE(replaced.name(), QStringLiteral("Renamed"));
        QCOMPARE(replaced.rules().size(), size_t(2));
        QCOMPARE(replaced.rules()[1].order(), 1);
        QVERIFY(!replaced.subscriber_count());
        // The same second session now sees both new rules, so replace() commits by itself when it
        // succeeds.
        QCOMPARE(SegmentService(*other).get(id)->rules().size(), size_t(2));
        QVERIFY(!repo.replace(404, rename, {}));
    }

    // A segment that a scheduled or sending campaign uses is kept: its audience would become everyone.
    void delete_refused_while_a_campaign_depends_on_it_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("active_schedule");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("draft") << "draft" << false << true;
        QTest::newRow("sent") << "sent" << false << true;
        QTest::newRow("sending") << "sending" << false << false;
        QTest::newRow("scheduled") << "scheduled" << false << false;
        // The campaign's status does not decide alone: an active, pending row in
        // scheduled_campaigns makes even a draft count as busy.
        QTest::newRow("draft with a pending schedule") << "draft" << true << false;
    }
    void delete_refused_while_a_campaign_depends_on_it() {
        QFETCH(QString, status);
        QFETCH(bool, active_schedule);
        QFETCH(bool, deleted);
        Session& s = db_->session();
        SegmentService repo(s);
        const qint64 id = *repo.create(request("Donors")).id();
        const QString now = "2026-01-05 09:00:00.000000";
        s.execute("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status, segment_id) "
                  "VALUES (?, ?, 'Spring appeal', 's', 'b', ?, ?)",
                  {now, now, status, id});
        // Has to be read before the next insert, which would put its own row id in this place.
        const qint64 campaign = s.last_insert_id();
        if (active_schedule)
            s.execute("INSERT INTO scheduled_campaigns (created_at, updated_at, campaign_id, scheduled_time, "
                      "timezone, recurrence_type, status, is_active) VALUES (?, ?, ?, ?, 'UTC', 'none', 'pending', 1)",
                      {now, now, campaign, now});
        s.commit();
        QCOMPARE(repo.campaigns_using(id).size(), size_t(1));
        // The campaign is listed whether busy or not; the busy flag decides if the deletion is
        // refused.
        QCOMPARE(repo.campaigns_using(id)[0].busy, !deleted);
        if (deleted) {
            QVERIFY(repo.delete_segment(id));
            // The campaign outlives its segment, with segment_id set to NULL.
            QVERIFY(s.scalar("SELECT segment_id FROM campaigns WHERE id = ?", {campaign}).isNull());
        } else {
            QVERIFY(message_of([&] { repo.delete_segment(id); }).contains("'Spring appeal' is scheduled or sending"));
            QVERIFY(repo.get(id));
        }
    }

    void listing_and_search() {
        SegmentService repo(db_->session());
        SegmentCreateRequest gmail = request("Gmail Users", {rule_map("email_domain", "equals", "gmail.com")});
        SegmentCreateRequest webmail = request("b webmail");
        webmail.description = "GMAIL and others";
        SegmentCreateRequest idle = request("Anyone");
        idle.is_active = false;
        SegmentCreateRequest percent = request("100% donors");
        for (const SegmentCreateRequest* r : {&gmail, &webmail, &idle, &percent})
            repo.create(*r);

        // By name in SQLite's binary order.
        QCOMPARE(names_of(repo.list_all()), QStringList({"100% donors", "Anyone", "Gmail Users", "b webmail"}));
        QCOMPARE(names_of(repo.list_all(true)), QStringList({"100% donors", "Gmail Users", "b webmail"}));
        QCOMPARE(names_of(repo.list_all(false, 2, 1)), QStringList({"Anyone", "Gmail Users"}));
        // Limit 0 means no limit: offset 3 skips three of the four names and the rest is returned.
        QCOMPARE(names_of(repo.list_all(false, 0, 3)), QStringList({"b webmail"}));
        // Case is ignored, and the description is searched as well: "b webmail" is found through
        // "GMAIL and others".
        QCOMPARE(names_of(repo.search("gm")), QStringList({"Gmail Users", "b webmail"}));
        // "ANY" fits Anyone, but the second argument leaves inactive segments out.
        QCOMPARE(names_of(repo.search("ANY", true)), QStringList());
        QCOMPARE(names_of(repo.search("0%")), QStringList({"100% donors"}));

        // Summaries come in the same order as list_all() and include the inactive segment. Nothing
        // has been counted yet, so the subscriber count is unset and not 0.
        const std::vector<SegmentSummary> summaries = repo.get_summaries();
        QCOMPARE(summaries.size(), size_t(4));
        QCOMPARE(summaries[2].name, QStringLiteral("Gmail Users"));
        QCOMPARE(summaries[2].rule_count, qint64(1));
        QVERIFY(!summaries[2].subscriber_count);
        QCOMPARE(summaries[3].description, QStringLiteral("GMAIL and others"));
        QVERIFY(summaries[0].created_at.isValid());
    }

    void subscriber_segments() {
        SegmentService repo(db_->session());
        // The stored tag is "vip"; the comparison ignores case.
        repo.create(request("vip", {rule_map("tags", "equals", "VIP")}));
        repo.create(request("gmail", {rule_map("email_domain", "equals", "gmail.com")}));
        SegmentCreateRequest idle = request("all (inactive)");
        idle.is_active = false;
        repo.create(idle);
        // The first subscriber has both the tag and the domain. The segment without rules would
        // match too, but inactive ones are left out by default. The second has no tag, and passing
        // false lets the inactive segment in.
        QCOMPARE(names_of(repo.get_subscriber_segments(gmail_[0])), QStringList({"gmail", "vip"}));
        QCOMPARE(names_of(repo.get_subscriber_segments(gmail_[1], false)), QStringList({"all (inactive)", "gmail"}));
    }
};

// Runs the slots without a GUI. The .moc include has to follow because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSegmentService)
#include "test_segment_service.moc"
