/*
 * Drives the tag user interface against a fresh test database per test: chips and the layout that
 * wraps them, the widget that selects or creates tags, and the dialogs that manage, edit and
 * bulk-assign them. Tests seed tags through the repositories and commit, then click real buttons
 * and compare both the widgets and the stored rows. Clicks that open a modal dialog do not return
 * until it closes, so the answers are queued in a ModalScript before the click. Signals are
 * counted with spies, since refused or unchanged input must not announce a change.
 */
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/ModalScript.h"
#include "ui/common/FlowLayout.h"
#include "ui/subscribers/BulkTagDialog.h"
#include "ui/subscribers/ManageTagsDialog.h"
#include "ui/subscribers/TagChip.h"
#include "ui/subscribers/TagEditDialog.h"
#include "ui/subscribers/TagSelectionWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace brevlon;

// Tag chips, the flow layout, the selection widget and the tag dialogs.
class TestTagWidgets : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;

    // Commits and then reads the tag back, so the returned copy carries the id and the stored
    // usage count, which create_tag() alone could not know. A usage of 0 leaves the count as
    // created.
    Tag tag(const QString& name, int usage = 0) {
        TagRepository repo(db_->session());
        Tag t = repo.create_tag(name);
        if (usage)
            repo.update_usage_count(*t.id(), usage);
        db_->session().commit();
        return *repo.get_by_id(*t.id());
    }
    int tag_count() { return static_cast<int>(TagRepository(db_->session()).count()); }
    // Selects by the exact text in column 0. If no row matches, the old selection stays, and a
    // following button click would act on that tag instead.
    static void select_name(ManageTagsDialog& dialog, const QString& name) {
        QTableWidget* table = dialog.table();
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == name)
                table->selectRow(r);
    }
    static QStringList names(const ManageTagsDialog& dialog) {
        QStringList out;
        for (int r = 0; r < dialog.table()->rowCount(); ++r)
            out << dialog.table()->item(r, 0)->text();
        return out;
    }
    // Answers the tag editor with the given values.
    static test::ModalScript::Step edit_to(const QString& name, const QString& description = QString()) {
        // The values are captured by copy because the step runs later, once the editor is open and
        // edit_to() has returned. A failing QVERIFY leaves only this lambda, not the test
        // function.
        return [name, description](QWidget* w) {
            auto* editor = qobject_cast<TagEditDialog*>(w);
            QVERIFY(editor);
            editor->name_input()->setText(name);
            editor->description_input()->setText(description);
            editor->save_button()->click();
        };
    }

    // For labels the dialog has no accessor for: searches all descendants and needs the whole text
    // to match.
    static bool has_label(const QWidget& w, const QString& text) {
        for (const QLabel* l : w.findChildren<QLabel*>())
            if (l->text() == text)
                return true;
        return false;
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    // Runs before each test, and before each row of a data-driven one, so neither settings nor
    // tags leak from one case into the next.
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
    }
    // The widgets are locals of the test functions and are gone by now, so none of them outlives
    // the session it was given.
    void cleanup() { db_.reset(); }

    void flow_layout_wraps_lines() {
        QWidget host;
        // Margin 4 and spacing 8; the numbers below all follow from these two and the box sizes.
        auto* flow = new FlowLayout(&host, 4, 8);
        QList<QWidget*> boxes;
        for (int i = 0; i < 5; ++i) {
            auto* box = new QWidget(&host);
            box->setFixedSize(100, 20 + i); // the tallest item sets its line's height
            flow->addWidget(box);
            boxes << box;
        }
        // Inner width 320: three boxes of 100 with gaps of 8 fit (316), the fourth wraps.
        flow->setGeometry(QRect(0, 0, 328, 200));
        QCOMPARE(boxes[0]->geometry(), QRect(4, 4, 100, 20));
        // The third box starts at 4 + 2 * (100 + 8) = 220. The fourth opens a second line below
        // the first, whose height is 22 from its tallest box.
        QCOMPARE(boxes[2]->geometry().topLeft(), QPoint(220, 4));
        QCOMPARE(boxes[3]->geometry().topLeft(), QPoint(4, 4 + 22 + 8));
        // The second line holds the boxes of height 23 and 24, so it counts as 24 and the whole
        // comes to 62.
        QCOMPARE(flow->heightForWidth(328), 4 + 22 + 8 + 24 + 4);
        // All five boxes fit on one line here, and the tallest, 24, plus both margins gives 32.
        QCOMPARE(flow->heightForWidth(2000), 4 + 24 + 4);
        // Narrower than one item: each item still gets a line of its own, never an empty one.
        QCOMPARE(flow->heightForWidth(50), 4 + (20 + 21 + 22 + 23 + 24) + 4 * 8 + 4);
        QVERIFY(flow->hasHeightForWidth());
        QCOMPARE(flow->expandingDirections(), Qt::Orientations());
        // The minimum is the widest and the tallest single item plus the margins, 100 + 8 by 24 +
        // 8, since everything else can wrap.
        QCOMPARE(flow->minimumSize(), QSize(108, 32));
        QCOMPARE(flow->count(), 5);
        // takeAt() hands the layout item to the caller, who must delete it. The box itself stays
        // alive as a child of host.
        delete flow->takeAt(0);
        QCOMPARE(flow->count(), 4);
    }

    void chip_toggles_and_reports() {
        Tag t = tag("donor");
        TagChip chip(t);
        QSignalSpy toggled(&chip, &TagChip::toggled);
        // The chip is never shown, so it gets a size by hand; otherwise the click position could
        // lie outside it.
        chip.resize(chip.sizeHint());
        QTest::mouseClick(&chip, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2)); // the frame's edge
        QVERIFY(chip.is_checked());
        QCOMPARE(toggled.last(), (QVariantList{"donor", true}));
        QVERIFY(chip.styleSheet().contains("background-color: #3498db")); // no colour: the default
        chip.set_checked(true);                                           // same state: nothing
        // The second argument switches the signal off: the state changes, yet the count below
        // stays at the one real click.
        chip.set_checked(false, false);
        QCOMPARE(toggled.count(), 1);
        QVERIFY(!chip.is_checked());
        QVERIFY(chip.styleSheet().contains("#f8f9fa"));
    }

    void selection_widget_matches_names_ignoring_case() {
        tag("news");
        tag("Volunteer");
        TagSelectionWidget widget(db_->session());
        QSignalSpy changed(&widget, &TagSelectionWidget::tags_changed);
        // Setting the selection from code emits nothing; only later changes do. "NEWS" resolves to
        // the stored spelling "news".
        widget.set_selected_tags({"NEWS", "unknown"});
        // A name the master list lacks gets a chip of its own, so it can be seen and removed.
        QCOMPARE(widget.get_selected_tags(), (QStringList{"news", "unknown"}));
        QVERIFY(!widget.chips().back()->is_listed());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(widget.chips().front()->tag_name(), QStringLiteral("Volunteer")); // capitals sort first
        widget.chips().front()->set_checked(true);
        QCOMPARE(changed.count(), 1);
        // The list follows the order of the chips, not the order of selection: "Volunteer" was
        // checked last but comes first.
        QCOMPARE(changed.last().front().toStringList(), (QStringList{"Volunteer", "news", "unknown"}));
        widget.clear_selection();
        // Clearing three selected chips sends one signal with the final empty list, not one per
        // chip.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().front().toStringList(), QStringList());
        QVERIFY(widget.get_selected_tags().isEmpty());
    }

    void inline_field_finds_or_creates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("created");
        QTest::addColumn<bool>("closed");
        // The typed text is trimmed and matched without regard to case, so the existing tag is
        // selected and no second one is stored.
        QTest::newRow("existing tag in other case") << "  NEWS " << QStringList{"news"} << 0 << true;
        QTest::newRow("new tag") << "events" << QStringList{"events"} << 1 << true;
        QTest::newRow("refused name") << "a&b" << QStringList{} << 0 << false;
        // Blank input creates nothing and leaves the field open, like a refused name.
        QTest::newRow("blank") << "   " << QStringList{} << 0 << false;
    }
    void inline_field_finds_or_creates() {
        QFETCH(QString, typed);
        QFETCH(QStringList, selected);
        QFETCH(int, created);
        QFETCH(bool, closed);
        tag("news");
        TagSelectionWidget widget(db_->session());
        // isVisible() is true only when the parents are shown as well, so the visibility checks
        // below need the widget on screen.
        widget.show();
        QSignalSpy made(&widget, &TagSelectionWidget::tag_created);
        QSignalSpy changed(&widget, &TagSelectionWidget::tags_changed);
        widget.add_button()->click();
        QVERIFY(widget.add_button()->isHidden());
        QVERIFY(widget.new_tag_input()->isVisible());
        QTest::keyClicks(widget.new_tag_input(), typed);
        QTest::keyClick(widget.new_tag_input(), Qt::Key_Return);
        QCOMPARE(widget.get_selected_tags(), selected);
        QCOMPARE(made.count(), created);
        // Selecting the tag signals once, also when it was created on the way. Without a selection
        // there is no signal.
        QCOMPARE(changed.count(), selected.isEmpty() ? 0 : 1);
        // The 1 is the "news" tag seeded above.
        QCOMPARE(tag_count(), 1 + created);
        QCOMPARE(widget.new_tag_input()->isVisible(), !closed);
        // A refused name says why instead of doing nothing.
        if (typed == QLatin1String("a&b")) {
            QVERIFY(widget.input_error()->isVisible());
            QCOMPARE(widget.input_error()->text(),
                     QStringLiteral("Tag name can only contain letters, numbers, hyphens, underscores, and spaces"));
        }
        if (closed)
            QVERIFY(widget.new_tag_input()->text().isEmpty());
        // The new chip goes to the end and is not sorted in: by name, "events" would stand before
        // "news".
        if (created)
            QCOMPARE(widget.chips().back()->tag_name(), QStringLiteral("events"));
        // click() works on a hidden button too, so this also covers the rows whose field is still
        // open. Either way, cancel must hide the field and drop its text.
        widget.add_button()->click();
        widget.cancel_button()->click();
        QVERIFY(!widget.new_tag_input()->isVisible());
        QVERIFY(widget.new_tag_input()->text().isEmpty());
    }

    void many_chips_wrap_and_scroll() {
        for (int i = 0; i < 40; ++i)
            tag(QStringLiteral("tag number %1").arg(i));
        TagSelectionWidget widget(db_->session());
        widget.resize(300, 400);
        widget.show();
        // The positions and the scroll range are settled only once the window has been laid out,
        // so wait for it before reading them.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const QList<TagChip*>& chips = widget.chips();
        QVERIFY(chips[0]->y() < chips[39]->y());
        QCOMPARE(widget.scroll_area()->maximumHeight(), 150);
        QVERIFY(widget.scroll_area()->height() <= 150);
        // A range above 0 means the wrapped chips are taller than the visible area, so the rest is
        // reached by scrolling and the widget does not grow.
        QVERIFY(widget.scroll_area()->verticalScrollBar()->maximum() > 0);
    }

    void manage_tags_add_and_rename() {
        tag("News");
        ManageTagsDialog dialog(db_->session());
        QSignalSpy changed(&dialog, &ManageTagsDialog::tags_changed);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Manage Tags"));
        QCOMPARE(dialog.size(), QSize(600, 450));
        // Nothing is selected yet, so there is no tag to edit.
        QVERIFY(!dialog.edit_button()->isEnabled());
        dialog.show();
        test::ModalScript script;
        // Adding "news" clashes with "News" in other case.
        script.then(edit_to("news")).box();
        dialog.add_button()->click();
        QCOMPARE(script.texts, QStringList{"Tag with name 'news' already exists"});
        QCOMPARE(tag_count(), 1);
        // A new, different tag.
        script.then(edit_to("events", "  Event mailings "));
        dialog.add_button()->click();
        QCOMPARE(names(dialog), (QStringList{"News", "events"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(TagRepository(db_->session()).find_by_name("events")->description(), QStringLiteral("Event mailings"));
        // Renaming in other letter case only skips the duplicate check.
        select_name(dialog, "News");
        QVERIFY(dialog.edit_button()->isEnabled());
        // The tag's own name matches itself when case is ignored, so the check must not count this
        // as a clash.
        script.then(edit_to("NEWS"));
        dialog.edit_button()->click();
        QCOMPARE(names(dialog), (QStringList{"NEWS", "events"}));
        // A rename reaches every subscriber who has the tag, whole names only.
        {
            SubscriberRepository people(db_->session());
            Subscriber a(QStringLiteral("a@example.org"), QStringLiteral("A"));
            // "newsletter" must come through the rename of "events" untouched.
            a.set_tags({QStringLiteral("events"), QStringLiteral("newsletter")});
            Subscriber b(QStringLiteral("b@example.org"), QStringLiteral("B"));
            // The subscriber's spelling differs in case from the tag's, and the rename still has
            // to replace it.
            b.set_tags({QStringLiteral("Events")});
            people.create(a);
            people.create(b);
            db_->session().commit();
        }
        select_name(dialog, "events");
        script.then(edit_to("gatherings"));
        dialog.edit_button()->click();
        QCOMPARE(names(dialog), (QStringList{"NEWS", "gatherings"}));
        QCOMPARE(SubscriberRepository(db_->session()).find_by_email("a@example.org")->get_tags(),
                 (QStringList{"gatherings", "newsletter"}));
        QCOMPARE(SubscriberRepository(db_->session()).find_by_email("b@example.org")->get_tags(),
                 QStringList{"gatherings"});
        // Renames back, so the refused renames below start from "events". Each step selects its
        // row anew and does not rely on the selection outliving a change of the table.
        select_name(dialog, "gatherings");
        script.then(edit_to("events"));
        dialog.edit_button()->click();
        QCOMPARE(names(dialog), (QStringList{"NEWS", "events"}));
        // Renaming onto another tag's name is refused.
        select_name(dialog, "events");
        // The other tag is stored as "NEWS", so this clash too is found without regard to case.
        script.then(edit_to("news")).box();
        dialog.edit_button()->click();
        QCOMPARE(script.texts.last(), QStringLiteral("Tag with name 'news' already exists"));
        QCOMPARE(names(dialog), (QStringList{"NEWS", "events"}));
        // A name the tag table refuses.
        select_name(dialog, "events");
        script.then(edit_to("a&b")).box();
        dialog.edit_button()->click();
        QCOMPARE(script.texts.last(),
                 QStringLiteral("Tag name can only contain letters, numbers, hyphens, underscores, and spaces"));
        // Four changes went through: adding "events", the rename to "NEWS" and the two renames
        // there and back. The refused ones must not signal.
        QCOMPARE(changed.count(), 4);
        QVERIFY(script.unexpected.isEmpty());
    }

    void manage_tags_delete_asks_by_usage_data() {
        QTest::addColumn<int>("usage");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        // The 3 comes from the stored usage count, not from counting subscribers: just one
        // subscriber in this test has the tag.
        QTest::newRow("in use") << 3 << "Confirm Delete"
                                << "Tag 'donor' is used by 3 subscriber(s).\n\nDeleting this tag will NOT remove it "
                                   "from existing subscribers.\nAre you sure you want to delete it?";
        // The subscriber with the tag exists in this row as well; the plain question is chosen
        // because the stored count is 0.
        QTest::newRow("unused") << 0 << "Confirm Delete"
                                << "Are you sure you want to delete tag 'donor'?";
    }
    void manage_tags_delete_asks_by_usage() {
        QFETCH(int, usage);
        QFETCH(QString, title);
        QFETCH(QString, question);
        tag("donor", usage);
        SubscriberRepository subscribers(db_->session());
        Subscriber s("a@example.org");
        s.set_tags({"donor"});
        subscribers.create(s);
        db_->session().commit();
        ManageTagsDialog dialog(db_->session());
        dialog.show();
        test::ModalScript script;
        // Queued in the order of the clicks: the first question is answered No, the second Yes.
        script.box(QMessageBox::No).box(QMessageBox::Yes);
        select_name(dialog, "donor");
        dialog.delete_button()->click();
        QCOMPARE(tag_count(), 1); // No keeps it
        select_name(dialog, "donor");
        dialog.delete_button()->click();
        QCOMPARE(script.titles, (QStringList{title, title}));
        QCOMPARE(script.texts.front(), question);
        QCOMPARE(tag_count(), 0);
        // As the question warns, deleting the tag leaves the subscriber's own tag text alone.
        QCOMPARE(subscribers.find_by_email("a@example.org")->tags(), QStringLiteral("donor"));
    }

    void manage_tags_vanished_tag_and_recount() {
        // The copy keeps the id, which is needed to delete the row behind the dialog's back.
        const Tag gone = tag("gone");
        tag("kept");
        SubscriberRepository subscribers(db_->session());
        for (const char* email : {"a@example.org", "b@example.org"}) {
            Subscriber s(email);
            // Stored in other letter case than the tag "kept", so the recount has to ignore case
            // to reach 2.
            s.set_tags({"KEPT"});
            subscribers.create(s);
        }
        db_->session().commit();
        ManageTagsDialog dialog(db_->session());
        dialog.show();
        test::ModalScript script;
        script.box().box();
        select_name(dialog, "gone");
        // Deleted after the dialog has filled its table, so the selected row now stands for a tag
        // that no longer exists.
        TagRepository(db_->session()).delete_by_id(*gone.id());
        db_->session().commit();
        dialog.edit_button()->click();
        QCOMPARE(script.texts.front(), QStringLiteral("Tag not found."));
        // Besides reporting the missing tag, the dialog reloads its table, and the stale row is
        // gone.
        QCOMPARE(names(dialog), QStringList{"kept"});
        dialog.refresh_button()->click();
        QCOMPARE(script.titles.last(), QStringLiteral("Counts Refreshed"));
        QCOMPARE(script.texts.last(), QStringLiteral("Tag usage counts have been recalculated."));
        // Column 3 shows the usage count. It was never set here, so the 2 can only come from the
        // recount.
        QCOMPARE(dialog.table()->item(0, 3)->text(), QStringLiteral("2"));
    }

    void tag_edit_dialog_values() {
        TagEditDialog fresh;
        QCOMPARE(fresh.windowTitle(), QStringLiteral("New Tag"));
        QCOMPARE(fresh.color_preview()->property("preview_color").toString(), QStringLiteral("#3498db"));
        fresh.name_input()->setText("  vip ");
        fresh.set_color(QColor(0x12, 0xAB, 0xEF));
        QVariantMap data = fresh.get_data();
        QCOMPARE(data["name"].toString(), QStringLiteral("vip"));
        // An empty description comes back as null, not as an empty string. operator[] also gives a
        // null QVariant for an absent key, so the check accepts both.
        QVERIFY(data["description"].isNull());
        QCOMPARE(data["color"].toString(), QStringLiteral("#12abef"));
        fresh.clear_button()->click();
        // Clearing means "no colour": the data holds null and the preview turns grey instead of
        // going back to the default blue.
        QVERIFY(fresh.get_data()["color"].isNull());
        QCOMPARE(fresh.color_preview()->property("preview_color").toString(), QStringLiteral("#f0f0f0"));

        Tag existing("donor", "Givers", "#27AE60");
        TagEditDialog edit(nullptr, existing);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Edit Tag"));
        // Colours come back as lower-case hex, whatever case they were stored in.
        QCOMPARE(edit.get_data()["color"].toString(), QStringLiteral("#27ae60"));
        edit.name_input()->setText("   ");
        edit.show();
        test::ModalScript script;
        // The box must be queued before the click, because save opens it modally and returns only
        // after it is closed.
        script.box();
        edit.save_button()->click();
        QCOMPARE(script.titles, QStringList{"Validation Error"});
        QCOMPARE(script.texts, QStringList{"Tag name is required."});
        // Failed validation keeps the dialog open, so the input can be corrected.
        QVERIFY(edit.isVisible());
    }

    void bulk_tag_parsing_and_checks_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("error");
        QTest::newRow("blanks, repeats in other case, empty pieces")
            << " News , ,EVENTS,news,, events " << QStringList{"news", "events"} << "";
        QTest::newRow("nothing") << " , ," << QStringList{} << "Please enter at least one tag";
        // The blank is refused here, although the message for single tags elsewhere lists spaces
        // among the allowed characters.
        QTest::newRow("blank inside a tag") << "ok, two words" << QStringList{"ok", "two words"}
                                            << "Invalid tag: 'two words'. Use only letters, numbers, hyphens, "
                                               "underscores.";
        // 51 characters, one more than the limit.
        QTest::newRow("too long") << QString(51, 'a') << QStringList{QString(51, 'a')}
                                  << "Tag too long: '" + QString(51, 'a') + "'. Maximum 50 characters.";
        QTest::newRow("character rule before length")
            << QString(51, 'b') + ",a.b" << QStringList{QString(51, 'b'), "a.b"}
            << "Invalid tag: 'a.b'. Use only letters, numbers, hyphens, underscores.";
    }
    void bulk_tag_parsing_and_checks() {
        QFETCH(QString, input);
        QFETCH(QStringList, tags);
        QFETCH(QString, error);
        BulkTagDialog dialog({4, 5, 6});
        QSignalSpy confirmed(&dialog, &BulkTagDialog::tag_operation_confirmed);
        dialog.tags_input()->setText(input);
        // tags() returns the parsed list even when apply will refuse it, so validation is a
        // separate, later step.
        QCOMPARE(dialog.tags(), tags);
        dialog.apply_button()->click();
        QCOMPARE(confirmed.count(), error.isEmpty() ? 1 : 0);
        QCOMPARE(dialog.error_label()->isHidden(), error.isEmpty());
        if (!error.isEmpty()) {
            QCOMPARE(dialog.error_label()->text(), error);
            // Any edit takes the old message away, so it cannot stand beside text it no longer
            // describes.
            QTest::keyClick(dialog.tags_input(), Qt::Key_Space);
            QVERIFY(dialog.error_label()->isHidden());
        } else {
            // First signal, first argument: the request travels as a QVariant and has to be
            // unpacked by type.
            const auto request = confirmed.front().front().value<BulkTagRequest>();
            QCOMPARE(request.tags, tags);
            QCOMPARE(request.subscriber_ids, (QList<qint64>{4, 5, 6}));
            QCOMPARE(request.subscriber_count, 3);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
    }

    void bulk_tag_texts_follow_the_operation() {
        QList<qint64> many;
        // A count above 999 brings out the thousands separator in the label.
        for (qint64 i = 0; i < 1250; ++i)
            many << i;
        BulkTagDialog removing(many, TagOperation::REMOVE);
        QCOMPARE(removing.windowTitle(), QStringLiteral("Bulk Remove Tags"));
        QCOMPARE(removing.hint_label()->text(),
                 QStringLiteral("These tags will be removed from all selected subscribers."));
        QVERIFY(removing.remove_radio()->isChecked());
        QVERIFY(has_label(removing, "Modifying tags for 1,250 subscribers"));
        removing.add_radio()->setChecked(true);
        // The radio buttons decide the operation; the constructor argument only sets which one
        // starts checked.
        QCOMPARE(removing.operation(), TagOperation::ADD);
        QCOMPARE(removing.windowTitle(), QStringLiteral("Bulk Remove Tags")); // title and hint stay
        BulkTagDialog one({9});
        QCOMPARE(one.windowTitle(), QStringLiteral("Bulk Add Tags"));
        // A count of one takes the singular, and the operation defaults to adding when none is
        // given.
        QVERIFY(has_label(one, "Modifying tags for 1 subscriber"));
    }
};

QTEST_MAIN(TestTagWidgets)
#include "test_tag_widgets.moc"
