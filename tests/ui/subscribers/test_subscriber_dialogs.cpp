/*
 * Drives the add, edit and delete dialogs for subscribers through their real widgets and checks
 * what they show and what they emit. QtTest calls init() before and cleanup() after each test
 * function, and once per data row, so tags written for one row are gone by the next. A test
 * usually stores its master tags first, then builds a dialog on the same session, fills its
 * fields, clicks a button and reads the emitted data or the error labels. Message boxes are
 * answered by a ModalScript, whose answers are queued before the click that opens the box. Dialogs
 * are locals of the test function, so they are destroyed before cleanup() drops the database.
 */
#include "repositories/TagRepository.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/ModalScript.h"
#include "ui/subscribers/AddSubscriberDialog.h"
#include "ui/subscribers/DeleteSubscriberDialog.h"
#include "ui/subscribers/EditSubscriberDialog.h"
#include "ui/subscribers/SubscriberForm.h"
#include "ui/subscribers/TagChip.h"
#include "ui/subscribers/TagSelectionWidget.h"
#include "utils/DateTimeText.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace brevlon;

// The three subscriber dialogs on their own: form checks, results, the
// unsaved-changes question and the deletion confirmation.
class TestSubscriberDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;

    // Call this before building a dialog: the chips are already there right after construction, so
    // tags added later would come too late. One commit covers the whole list.
    void master_tags(const QStringList& names) {
        TagRepository repo(db_->session());
        for (const QString& name : names)
            repo.create_tag(name);
        db_->session().commit();
    }
    // Reads the label's own hidden flag instead of isVisible(), which is also false when the
    // window around the label is closed. That lets form_check() ask about errors after a
    // successful save as well.
    static bool shown(const QLabel* label) { return !label->isHidden(); }

  private slots:
    // Runs once before the first test, while init() clears the settings again for each test and
    // data row, so nothing one test stores reaches the next.
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
    }
    // Drops the database as soon as a test ends. Anything holding its session must be gone by
    // then, which is why dialogs are kept as locals.
    void cleanup() { db_.reset(); }

    void form_check_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email_error");
        QTest::addColumn<QString>("name_error");
        // Both fields are wrong here, and both messages are expected from one click, so the check
        // must not stop at the first bad field.
        QTest::newRow("both at once") << "not-an-address"
                                      << "   "
                                      << "Invalid email format"
                                      << "Name is required";
        QTest::newRow("empty address") << "  "
                                       << "Ann"
                                       << "Email is required"
                                       << "";
        QTest::newRow("taken, in capitals") << " TAKEN@Example.org "
                                            << "Ann"
                                            << "Email already exists"
                                            << "";
        QTest::newRow("passes") << "ann@example.org"
                                << "Ann"
                                << ""
                                << "";
    }
    // Clicks Save with the row's input and compares the two error labels and the number of emitted
    // signals. A hidden label counts as an empty message, so an empty expected text means that no
    // error is shown.
    void form_check() {
        QFETCH(QString, email);
        QFETCH(QString, name);
        QFETCH(QString, email_error);
        QFETCH(QString, name_error);
        QStringList asked;
        // The third argument stands in for the duplicate lookup. It records the address it is
        // given, so the test can also check in which form the dialog passes it on.
        AddSubscriberDialog dialog(db_->session(), nullptr, [&asked](const QString& address) {
            asked << address;
            return address == "taken@example.org";
        });
        QSignalSpy added(&dialog, &AddSubscriberDialog::subscriber_added);
        dialog.set_email(email);
        dialog.set_name(name);
        dialog.show();
        test::ModalScript script;
        // Queues one answer for a message box before the click. A modal box would otherwise hold
        // up click() with nobody there to close it.
        script.box();
        dialog.save_button()->click();
        SubscriberForm* form = dialog.form();
        QCOMPARE(shown(form->email_error()) ? form->email_error()->text() : QString(), email_error);
        QCOMPARE(shown(form->name_error()) ? form->name_error()->text() : QString(), name_error);
        // The signal must come exactly once when both messages are empty and not at all otherwise.
        // A single bad field is enough to hold the save back.
        QCOMPARE(added.count(), email_error.isEmpty() && name_error.isEmpty() ? 1 : 0);
        if (email.contains('@') && email != "not-an-address")
            QCOMPARE(asked.last(), email.trimmed().toLower());
        // Typing hides the error of that field only.
        if (!email_error.isEmpty()) {
            // In the first row the name error must survive this key press, while in the two rows
            // with only an address error it was hidden already and must stay so.
            QTest::keyClick(form->email_input(), Qt::Key_X);
            QVERIFY(!shown(form->email_error()));
            QCOMPARE(shown(form->name_error()), !name_error.isEmpty());
        }
    }

    // Return in the new-tag field adds that tag and does nothing else.
    void return_in_the_new_tag_field_only_adds_the_tag() {
        master_tags({"volunteer"});
        AddSubscriberDialog dialog(db_->session());
        int saves = 0;
        connect(&dialog, &AddSubscriberDialog::subscriber_added, this, [&saves] { ++saves; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TagSelectionWidget* tags = dialog.form()->tag_widget();
        // Opens the input for a new tag, which is hidden until this button is pressed.
        tags->add_button()->click();
        QTest::keyClicks(tags->new_tag_input(), "newsletter");
        QTest::keyClick(tags->new_tag_input(), Qt::Key_Return);
        // "volunteer" from the master list is not ticked, so the result holds the typed tag alone.
        // This also shows that a new tag is selected as soon as it is added.
        QCOMPARE(tags->get_selected_tags(), QStringList{"newsletter"});
        // Return in a dialog normally presses its default button. The form is empty, so a stray
        // Save would fail its checks and emit nothing; the counter alone would miss that, hence
        // the look at the email error below.
        QCOMPARE(saves, 0);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.form()->email_error()->isVisible()); // Save's checks did not run
    }

    // Tab walks the dialog in the order it is drawn, each stop named for a
    // screen reader, and leaves the opt-in date with one press.
    void focus_chain_and_accessible_names() {
        master_tags({"donor", "events"});
        AddSubscriberDialog dialog(db_->session());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // window is activated first and the focus is then waited for, not read at once.
        dialog.activateWindow();
        dialog.form()->email_input()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), dialog.form()->email_input());
        // Gives an empty name when a widget has no accessible interface, so that case fails in the
        // loop below as an unnamed stop.
        const auto name_of = [](QWidget* w) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            return a ? a->text(QAccessible::Name) : QString();
        };
        QStringList stops;
        // A full round has nine stops: seven in the form and two buttons. The limit of 12 ends the
        // loop if Tab never gets back to the email field, and the extra stops then make the
        // comparisons below fail.
        for (int i = 0; i < 12; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            QVERIFY2(focused->isVisible(), qPrintable(focused->metaObject()->className()));
            const QString name = name_of(focused);
            // The message lists the stops passed so far, which shows where in the chain the
            // unnamed widget sits.
            QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("unnamed stop after ") + stops.join(" | ")));
            stops << name;
            QTest::keyClick(focused, Qt::Key_Tab);
            if (QApplication::focusWidget() == dialog.form()->email_input())
                break;
        }
        // A date field can use Tab to step through its day, month and year parts. If it did so
        // here, "Opt-in date" would appear again among the names left for the button check.
        QCOMPARE(stops.mid(0, 7), (QStringList{"Email", "Name", "Tag donor", "Tag events", "+ Add New Tag",
                                               "Subscriber has given consent", "Opt-in date"}));
        // Then the dialog's buttons, in the platform's order, and round again.
        QStringList buttons = stops.mid(7);
        // Platforms order Cancel and Save differently, so the names are sorted before they are
        // compared.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Cancel", "Save"}));
        // A chosen tag says so.
        TagChip* donor = dialog.form()->tag_widget()->chips().front();
        donor->set_checked(true);
        QVERIFY(QAccessible::queryAccessibleInterface(donor->button())->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(dialog.form()->tag_widget()->chips().back()->button())
                     ->state()
                     .checked);
    }

    // Every chip stays where a click reaches it: the area grows with its
    // chips (then scrolls), and nothing lies under "+ Add New Tag".
    void tag_area_grows_with_its_chips() {
        // Nine tags are enough to need more than one row of chips, which is what makes the area
        // grow.
        master_tags({"alpha", "board", "children", "donor", "events", "friends", "garden", "helpers", "interns"});
        AddSubscriberDialog dialog(db_->session());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TagSelectionWidget* tags = dialog.form()->tag_widget();
        // The height settles only once the layout has run after the dialog is shown, so the test
        // retries until it passes 60 pixels. The positions below are read after that.
        QTRY_VERIFY(tags->scroll_area()->height() > 60);
        // Chips, button and viewport have different parents. Mapping their corners to the dialog
        // gives rectangles in one coordinate system, so that they can be compared.
        const QRect add_button(tags->add_button()->mapTo(&dialog, QPoint(0, 0)), tags->add_button()->size());
        QWidget* viewport = tags->scroll_area()->viewport();
        const QRect visible(viewport->mapTo(&dialog, QPoint(0, 0)), viewport->size());
        for (TagChip* chip : tags->chips()) {
            const QRect at(chip->mapTo(&dialog, QPoint(0, 0)), chip->size());
            QVERIFY2(!at.intersects(add_button), qPrintable(chip->tag_name()));
            // Inside the visible area, or reachable by scrolling it.
            QVERIFY2(visible.contains(at) || tags->scroll_area()->verticalScrollBar()->maximum() > 0,
                     qPrintable(chip->tag_name()));
        }
        // A chip is pressed where it is drawn.
        TagChip* last = tags->chips().back();
        // The last chip is the one most likely to lie below the visible part, so it is scrolled
        // into view before the click.
        tags->scroll_area()->ensureWidgetVisible(last);
        QTest::mouseClick(last->button(), Qt::LeftButton);
        QCOMPARE(tags->get_selected_tags(), QStringList{"interns"});
        // The new-tag input would be open if the click had landed on "+ Add New Tag" instead of
        // the chip.
        QVERIFY(!tags->new_tag_input()->isVisible());
    }

    void add_result_is_normalised() {
        master_tags({"donor", "events"});
        AddSubscriberDialog dialog(db_->session());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Subscriber"));
        // Its default size, or more where the form needs it.
        QVERIFY(dialog.width() >= 450 && dialog.height() >= 350);
        QVERIFY(dialog.form()->consent_box()->isChecked());
        // The opt-in date starts at the current time. A tolerance of 60 seconds covers the time
        // between building the dialog and this line.
        QVERIFY(qAbs(dialog.form()->date_input()->dateTime().secsTo(utc_now())) < 60);
        SubscriberFormData got;
        // The receiver reports the outcome from inside the signal, while the dialog is still
        // handling the click. A false result makes it stay open and show the reason.
        connect(&dialog, &AddSubscriberDialog::subscriber_added, this, [&](const SubscriberFormData& data) {
            got = data;
            dialog.set_save_result(false, QStringLiteral("Could not save: disk full")); // no success box
        });
        dialog.set_email("  Mixed.Case@Example.ORG ");
        dialog.set_name("  Ann  Lee ");
        for (TagChip* chip : dialog.form()->tag_widget()->chips())
            chip->set_checked(true);
        // A fixed UTC time makes the comparison below exact and independent of the machine's time
        // zone.
        dialog.form()->date_input()->setDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8), Qt::UTC));
        dialog.show();
        test::ModalScript script;
        dialog.save_button()->click();
        // The address is trimmed and lowercased. The name loses only its outer blanks, so the two
        // spaces inside "Ann  Lee" stay. Tags are joined with a comma and a blank, in chip order.
        QCOMPARE(got.email, QStringLiteral("mixed.case@example.org"));
        QCOMPARE(got.name, QStringLiteral("Ann  Lee"));
        QCOMPARE(got.tags, QStringLiteral("donor, events"));
        QVERIFY(got.consent_given);
        QCOMPARE(*got.consent_date, QDateTime(QDate(2024, 5, 6), QTime(7, 8), Qt::UTC));
        // A refused save keeps the dialog and its input, with the reason under the fields.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.form()->save_error()->text(), QStringLiteral("Could not save: disk full"));
        QVERIFY(dialog.form()->save_error()->isVisible());
        // Normalising applies to the emitted data, not to the field: the user still sees the text
        // exactly as typed.
        QCOMPARE(dialog.form()->email_input()->text(), QStringLiteral("  Mixed.Case@Example.ORG "));
        // Editing a field takes the old save error away, as it no longer describes the current
        // input.
        dialog.form()->name_input()->setText(QStringLiteral("Ann Lee"));
        QVERIFY(!dialog.form()->save_error()->isVisible());
        // Runs the event loop for a moment, so that a message box opened with a delay would still
        // be recorded before the script is checked.
        QTest::qWait(30);
        QVERIFY(script.unexpected.isEmpty());

        AddSubscriberDialog unticked(db_->session());
        SubscriberFormData plain;
        connect(&unticked, &AddSubscriberDialog::subscriber_added, this,
                [&](const SubscriberFormData& data) { plain = data; });
        unticked.set_email("x@example.org");
        unticked.set_name("X");
        // The date field still holds its default here, yet the result must carry no date: without
        // consent there is no opt-in time. With no chip ticked, the tags come out as an empty
        // string.
        unticked.form()->consent_box()->setChecked(false);
        unticked.save_button()->click();
        QVERIFY(!plain.consent_given);
        QVERIFY(!plain.consent_date);
        QCOMPARE(plain.tags, QString());
    }

    void edit_fills_and_keeps_unlisted_tags() {
        master_tags({"donor", "events"});
        EditSubscriberDialog dialog(db_->session(), 7);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Subscriber"));
        QCOMPARE(dialog.size(), QSize(450, 350));
        const QDateTime opted(QDate(2023, 2, 3), QTime(4, 5), Qt::UTC);
        // The stored text is split at commas, trimmed and freed of empty parts. " DONOR " then
        // matches the master tag "donor" whatever its case, and "from-file" matches none.
        dialog.set_subscriber_data("a@example.org", "Ann", true, opted, " DONOR , ,from-file ", utc_now());
        // A tag outside the master list shows as a chip of its own, ticked.
        QCOMPARE(dialog.form()->tag_widget()->get_selected_tags(), (QStringList{"donor", "from-file"}));
        QCOMPARE(dialog.form()->date_input()->dateTime(), opted);
        // Loading must not count as a change, although the stored tag text differs from the
        // cleaned list the form now holds.
        QVERIFY(!dialog.has_changes());
        EditSubscriberData got;
        connect(&dialog, &EditSubscriberDialog::subscriber_updated, this,
                [&](const EditSubscriberData& data) { got = data; });
        // The chips stand in the order donor, events, from-file, with the unlisted tag after the
        // master tags. Saving follows that order, which puts events in the middle of the result.
        dialog.form()->tag_widget()->chips()[1]->set_checked(true); // events
        QVERIFY(dialog.has_changes());
        dialog.save_button()->click();
        QCOMPARE(got.id, 7);
        QCOMPARE(got.tags, QStringLiteral("donor, events, from-file"));
    }

    // The lookup is given the id of the edited subscriber along with the address, so that it can
    // tell the subscriber's own row from somebody else's.
    void duplicate_check_gets_the_edited_id() {
        QList<QPair<QString, qint64>> asked;
        EditSubscriberDialog dialog(db_->session(), 3, nullptr, [&](const QString& email, qint64 id) {
            asked.append({email, id});
            return email == "other@example.org";
        });
        dialog.set_subscriber_data("mine@example.org", "Me", false, std::nullopt, "");
        dialog.form()->email_input()->setText("Other@Example.org");
        dialog.save_button()->click();
        // Comparing the whole list also proves that one save asks just once, with the address
        // already in lower case.
        QCOMPARE(asked, (QList<QPair<QString, qint64>>{{"other@example.org", 3}}));
        QCOMPARE(dialog.form()->email_error()->text(), QStringLiteral("Email already exists for another subscriber"));
    }

    // Each row names one edit for the test below. The first four leave the subscriber as it was in
    // the dialog's eyes, and the last three count as unsaved changes.
    void cancel_asks_only_about_real_changes_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("address case and blanks only") << "case" << false;
        // Moving the opt-in date alone does not raise the question, even by weeks: the test goes
        // from 3 days ago to 30 days ago.
        QTest::newRow("opt-in date only") << "date" << false;
        QTest::newRow("tag order and case only") << "tags-same" << false;
        QTest::newRow("name") << "name" << true;
        QTest::newRow("consent") << "consent" << true;
        QTest::newRow("a tag removed") << "tag" << true;
    }
    void cancel_asks_only_about_real_changes() {
        QFETCH(QString, change);
        QFETCH(bool, asks);
        master_tags({"donor", "events"});
        EditSubscriberDialog dialog(db_->session(), 1);
        // The tags are stored as "events,donor", the reverse of the chip order, so a plain text
        // comparison would already see a difference before anything is edited.
        dialog.set_subscriber_data("a@example.org", "Ann", true, utc_now().addDays(-3), "events,donor");
        SubscriberForm* form = dialog.form();
        if (change == "case")
            form->email_input()->setText(" A@EXAMPLE.org ");
        if (change == "date")
            form->date_input()->setDateTime(utc_now().addDays(-30));
        if (change == "tags-same")
            dialog.form()->tag_widget()->set_selected_tags({"DONOR", "Events"});
        if (change == "name")
            form->name_input()->setText("Anne");
        if (change == "consent")
            form->consent_box()->setChecked(false);
        if (change == "tag")
            form->tag_widget()->chips().front()->set_checked(false);
        dialog.show();
        test::ModalScript script;
        // Answers are used in the order they are queued: No for the first click on Cancel, Yes for
        // the second. In the other rows nothing is queued, and a box that opens anyway ends up in
        // script.unexpected.
        if (asks)
            script.box(QMessageBox::No).box(QMessageBox::Yes);
        dialog.cancel_button()->click();
        if (asks) {
            QCOMPARE(script.titles, QStringList{"Unsaved Changes"});
            QCOMPARE(script.texts.front(),
                     QStringLiteral("You have unsaved changes. Are you sure you want to cancel?"));
            QVERIFY(dialog.isVisible()); // No keeps it open
            dialog.cancel_button()->click();
            // Two titles mean that the question came again on the second click; an earlier No does
            // not switch it off.
            QCOMPARE(script.titles.size(), 2);
        }
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(script.unexpected.isEmpty());
    }

    void delete_dialog_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<bool>("has_confirm");
        QTest::newRow("one") << 1 << "⚠️ Are you sure you want to delete this subscriber?"
                             << QStringList{"s0@example.org"} << false;
        // At most ten addresses are listed, s0 to s9 here. The other two are summed up in one
        // closing line, which makes 11 entries for 12 subscribers.
        QTest::newRow("twelve") << 12 << "⚠️ Are you sure you want to delete 12 subscribers?"
                                << QStringList{"s9@example.org", "... and 2 more"} << true;
    }
    void delete_dialog() {
        QFETCH(int, count);
        QFETCH(QString, question);
        QFETCH(QStringList, tail);
        QFETCH(bool, has_confirm);
        QList<qint64> ids;
        QStringList emails;
        for (int i = 0; i < count; ++i) {
            ids << 100 + i;
            emails << QStringLiteral("s%1@example.org").arg(i);
        }
        DeleteSubscriberDialog dialog(ids, emails);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Confirm Deletion"));
        QVERIFY(!dialog.findChildren<QLabel*>().isEmpty());
        // Takes the first label found among the dialog's children as the question, so a label
        // created ahead of it would break this check.
        QCOMPARE(dialog.findChildren<QLabel*>().front()->text(), question);
        QListWidget* list = dialog.address_list();
        QCOMPARE(list->count(), std::min(count, 10) + (count > 10 ? 1 : 0));
        QStringList last;
        // Reads as many entries from the end of the list as the row expects. With 11 entries and a
        // tail of two, these are the indexes 9 and 10.
        for (int i = list->count() - static_cast<int>(tail.size()); i < list->count(); ++i)
            last << list->item(i)->text();
        QCOMPARE(last, tail);
        // The tick box exists only for the larger deletion. Where it is missing, confirm_box()
        // returns null and the delete button is enabled from the start.
        QCOMPARE(dialog.confirm_box() != nullptr, has_confirm);
        QCOMPARE(dialog.delete_button()->isEnabled(), !has_confirm);
        if (has_confirm) {
            QCOMPARE(dialog.confirm_box()->text(), QStringLiteral("I confirm I want to delete 12 subscribers"));
            dialog.confirm_box()->setChecked(true);
            QVERIFY(dialog.delete_button()->isEnabled());
        }
        QSignalSpy confirmed(&dialog, &DeleteSubscriberDialog::deletion_confirmed);
        test::LogCapture logs;
        dialog.delete_button()->click();
        QCOMPARE(confirmed.count(), 1);
        // The spy keeps signal arguments as QVariant: the first front() picks the emission, the
        // second its only argument that is read here.
        const auto request = confirmed.front().front().value<DeleteRequest>();
        // The request must carry all the ids in their given order, including the two whose
        // addresses were folded into "... and 2 more".
        QCOMPARE(request.subscriber_ids, ids);
        QVERIFY(request.confirmed);
        QVERIFY(logs.contains(QStringLiteral("Deletion confirmed: %1 subscribers, mode=hard").arg(count)));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestSubscriberDialogs)
#include "test_subscriber_dialogs.moc"
