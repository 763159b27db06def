/*
 * Drives the real main window as a user would, over a fresh temporary database for each test, and
 * checks what is shown, stored and logged. A test usually seeds rows through the shared database
 * session, opens the window, queues answers in a ModalScript and then triggers an action, which
 * returns once its dialogs have been dealt with. Results are read back through new sessions, so
 * only committed data counts. The later tests cover font size changes, unsaved settings, saved
 * geometry and help sections. Theme and settings managers are shared by the whole process, so
 * changes to them have to be undone.
 */
#include "database/Engine.h"
#include "database/Session.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "services/SettingsManager.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/ModalScript.h"
#include "ui/NavigationPanel.h"
#include "ui/analytics/AnalyticsPage.h"
#include "ui/campaigns/CampaignListView.h"
#include "ui/segmentation/SegmentListView.h"
#include "ui/settings/SettingsView.h"
#include "ui/subscribers/AddSubscriberDialog.h"
#include "ui/subscribers/DeleteSubscriberDialog.h"
#include "ui/subscribers/EditSubscriberDialog.h"
#include "ui/subscribers/ManageTagsDialog.h"
#include "ui/subscribers/SubscriberForm.h"
#include "ui/subscribers/SubscriberListView.h"
#include "ui/subscribers/SubscriberPageView.h"
#include "ui/subscribers/SubscriberTableModel.h"
#include "ui/subscribers/TagChip.h"
#include "ui/subscribers/TagSelectionWidget.h"
#include "ui/theme/ThemeManager.h"
#include "utils/AppVersion.h"
#include "utils/DateTimeText.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

using namespace brevlon;

// The main window over a temporary database, driven through its menus,
// views and real dialogs.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    // Declared after db_ so that it is also destroyed before it if cleanup() never runs; the
    // window must not outlive the database it reads.
    std::unique_ptr<MainWindow> window_;

    // Writes straight through the repository, past the dialogs and their checks. The commit makes
    // the row visible to the window and to new sessions; the id can be dereferenced because
    // create() has filled it in.
    qint64 add(const QString& email, const QString& name, bool consent = false, const QString& tags = QString()) {
        SubscriberRepository repo(db_->session());
        Subscriber s(email, name);
        if (consent)
            s.give_consent();
        if (!tags.isEmpty())
            s.set_tags_text(tags);
        repo.create(s);
        db_->session().commit();
        return *s.id();
    }
    // Key sequences and the active-window checks need a shown and active window. The result of the
    // wait is dropped on purpose, so a platform that does not activate windows does not fail every
    // test here.
    void open_window() {
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        [[maybe_unused]] bool active = QTest::qWaitForWindowActive(window_.get());
    }
    // Reads through a session of its own, so it returns what was really committed and not state
    // still pending in the session that wrote it.
    std::optional<Subscriber> stored(const QString& email) {
        auto session = db_->new_session();
        return SubscriberRepository(*session).find_by_email(email);
    }
    qint64 stored_count() {
        auto session = db_->new_session();
        return SubscriberRepository(*session).count();
    }
    QString status_text() const { return window_->statusBar()->currentMessage(); }
    // Matches the exact texts including the "&" of the mnemonic, so "File" would not find "&File".
    // Returns null when either the menu or the entry is missing.
    QAction* menu_action(const QString& menu_title, const QString& text) const {
        for (QAction* menu : window_->menuBar()->actions())
            if (menu->text() == menu_title)
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == text)
                        return a;
        return nullptr;
    }
    // Fills the add or edit form shown in w.
    static void fill(SubscriberForm* form, const QString& email, const QString& name) {
        form->email_input()->setText(email);
        form->name_input()->setText(name);
    }
    // Takes the plain widget a script step receives. qobject_cast gives null for the wrong type,
    // so an add dialog uses the first branch, an edit dialog the second, and another widget is
    // left alone.
    static void click_save(QWidget* w) {
        if (auto* add = qobject_cast<AddSubscriberDialog*>(w))
            add->save_button()->click();
        if (auto* edit = qobject_cast<EditSubscriberDialog*>(w))
            edit->save_button()->click();
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    // Stored settings are cleared before each test, so font size, geometry and sender name start
    // from their defaults whatever the previous test saved.
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
    }
    void cleanup() {
        // The window goes first, while the database its session belongs to still exists.
        window_.reset();
        db_.reset();
        // The theme manager outlives each test: a size left by a failed one must not leak.
        get_theme_manager().apply_font_size(SettingsManager::DEFAULT_FONT_SIZE);
    }

    void layout_and_navigation() {
        open_window();
        QCOMPARE(window_->windowTitle(), QStringLiteral("Non-Profit Brevlon"));
        // boundedTo() takes the smaller value for width and height separately. If scaled() leaves
        // the numbers unchanged, a screen with 1280 by 700 available gives a minimum of 1024 by
        // 700.
        QCOMPARE(window_->minimumSize(),
                 QSize(scaled(1024), scaled(768)).boundedTo(window_->screen()->availableSize()));
        NavigationPanel* nav = window_->navigation();
        QCOMPARE(nav->objectName(), QStringLiteral("navigation"));
        QCOMPARE(nav->title()->text(), QStringLiteral("Non-Profit Brevlon"));
        const QStringList texts{"Subscribers", "Campaigns", "Segments", "Analytics", "Settings"};
        const QStringList tips{"Manage your subscriber list", "Create and send email campaigns",
                               "Create subscriber segments for targeted campaigns", "View campaign performance",
                               "Application settings"};
        QCOMPARE(nav->list()->count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(nav->list()->item(i)->text(), texts[i]);
            QCOMPARE(nav->list()->item(i)->toolTip(), tips[i]);
            QVERIFY(nav->list()->item(i)->icon().isNull());
        }
        // The VIEW_ constants serve both as rows of the navigation list and as indexes into the
        // stacked views. Reordering one without the other would open the wrong page, which the
        // comparisons below would show.
        QCOMPARE(nav->current_row(), MainWindow::VIEW_SUBSCRIBERS);
        QCOMPARE(window_->views()->currentWidget(), window_->subscriber_page());
        QCOMPARE(window_->views()->widget(MainWindow::VIEW_CAMPAIGNS), window_->campaign_view());
        QCOMPARE(window_->views()->widget(MainWindow::VIEW_SEGMENTS), window_->segment_view());
        QCOMPARE(window_->views()->widget(MainWindow::VIEW_ANALYTICS), window_->analytics_page());
        QVERIFY(qobject_cast<SettingsView*>(window_->views()->widget(MainWindow::VIEW_SETTINGS)));
        QVERIFY(window_->subscriber_view()->export_button()->isEnabled());

        // The view can be changed from the list, by a shortcut or by calling _switch_view().
        // Whichever is used, the highlighted row and the visible page have to stay in step.
        nav->list()->setCurrentRow(MainWindow::VIEW_ANALYTICS);
        QCOMPARE(window_->current_view(), MainWindow::VIEW_ANALYTICS);
        QTest::keySequence(window_.get(), QKeySequence(QStringLiteral("Ctrl+,")));
        QCOMPARE(window_->current_view(), MainWindow::VIEW_SETTINGS);
        QCOMPARE(nav->current_row(), MainWindow::VIEW_SETTINGS);
        QTest::keySequence(window_.get(), QKeySequence(QStringLiteral("Ctrl+1")));
        QCOMPARE(window_->current_view(), MainWindow::VIEW_SUBSCRIBERS);
        window_->_switch_view(MainWindow::VIEW_SEGMENTS);
        QCOMPARE(nav->current_row(), MainWindow::VIEW_SEGMENTS);
    }

    void menus_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("enabled");
        // The entry's own text names the data row, so a failure report points directly at the menu
        // entry.
        const auto row = [](const char* m, const char* t, const char* s, const char* tip, bool on) {
            QTest::newRow(t) << m << t << s << tip << on;
        };
        row("&File", "&Import Subscribers...", "Ctrl+I", "Import subscribers from CSV file", true);
        row("&File", "&Export Subscribers...", "Ctrl+E", "Export subscribers to CSV file", true);
        row("&File", "E&xit", "Ctrl+Q", "Exit the application", true);
        row("&Edit", "&Add Subscriber...", "Ctrl+N", "Add a new subscriber", true);
        row("&View", "&Subscribers", "Ctrl+1", "", true);
        row("&View", "&Campaigns", "Ctrl+2", "", true);
        row("&View", "Se&gments", "Ctrl+3", "", true);
        row("&View", "&Analytics", "Ctrl+4", "", true);
        row("&View", "S&ettings", "Ctrl+,", "", true);
        row("&Campaign", "&New Campaign...", "Ctrl+Shift+N", "Create a new email campaign", true);
        row("&Tools", "Process &Unsubscribe Requests...", "",
            "Process email-based unsubscribe requests and update consent status", true);
        row("&Tools", "Manage &Tags...", "", "Manage subscriber tags", true);
        row("&Help", "&Getting Started Wizard...", "", "Run the Getting Started wizard", true);
        row("&Help", "&User Guide", "F1", "Open the User Guide", true);
        row("&Help", "&FAQ", "", "Frequently asked questions", true);
        row("&Help", "&Troubleshooting", "", "Troubleshooting common issues", true);
        row("&Help", "What's &New...", "", "See what's new in this version", true);
        row("&Help", "&About", "", "About Non-Profit Brevlon", true);
    }
    void menus() {
        QFETCH(QString, menu);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QFETCH(QString, tip);
        QFETCH(bool, enabled);
        open_window();
        QStringList order;
        for (QAction* m : window_->menuBar()->actions())
            order << m->text();
        // The complete list is compared, so a missing, added or moved menu fails in every row.
        QCOMPARE(order, (QStringList{"&File", "&Edit", "&View", "&Campaign", "&Tools", "&Help"}));
        QAction* action = menu_action(menu, text);
        QVERIFY(action);
        // An empty string gives an empty QKeySequence, so rows without a shortcut also check that
        // the entry has none.
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        QCOMPARE(action->statusTip(), tip);
        QCOMPARE(action->isEnabled(), enabled);
    }

    void navigation_colours_follow_the_theme() {
        open_window();
        ThemeManager& themes = get_theme_manager();
        const ThemeMode original = themes.get_theme();
        test::LogCapture logs;
        // Following the system is expected to give the navigation the same background as dark
        // mode, so the last two steps share a colour.
        const QList<std::pair<ThemeMode, const char*>> steps{
            {ThemeMode::LIGHT, "#ecf0f1"}, {ThemeMode::DARK, "#2c3e50"}, {ThemeMode::SYSTEM, "#2c3e50"}};
        for (const auto& [mode, background] : steps) {
            themes.apply_theme(mode);
            QVERIFY2(window_->navigation()->styleSheet().contains(
                         QStringLiteral("QFrame#navigation { background-color: %1;").arg(background)),
                     qPrintable(theme_mode_value(mode)));
        }
        QVERIFY(logs.contains("Theme changed to: dark"));
        QVERIFY(logs.contains("Theme changed to: system"));
        // cleanup() resets only the font size; the theme has to be put back here or later tests
        // would run in the last one applied.
        themes.apply_theme(original);
    }

    // Active means with consent: of three subscribers only A and B have it, giving "3 total, 2
    // active". The table still lists all three.
    void status_bar_counts() {
        add("a@example.org", "A", true);
        add("b@example.org", "B", true);
        add("c@example.org", "C");
        open_window();
        QCOMPARE(window_->count_label()->text(), QStringLiteral("Subscribers: 3 total, 2 active"));
        QCOMPARE(window_->subscriber_view()->model()->rowCount(), 3);
    }

    void add_subscriber_saves_and_reports() {
        TagRepository(db_->session()).create_tag("donor");
        db_->session().commit();
        open_window();
        test::ModalScript script;
        // Queued before the action is triggered, because trigger() does not return until the modal
        // dialog has closed.
        script.then([](QWidget* w) {
            auto* dialog = qobject_cast<AddSubscriberDialog*>(w);
            QVERIFY(dialog);
            // The stray spaces and mixed case are deliberate: the address must be stored trimmed
            // and in lower case, the name only trimmed.
            fill(dialog->form(), "  NEW.Person@Example.ORG ", " New Person ");
            dialog->form()->tag_widget()->chips().front()->set_checked(true);
            click_save(w);
        });
        window_->actions().add_subscriber->trigger();
        QVERIFY(script.titles.isEmpty()); // confirmed in the status bar, not by another box
        const std::optional<Subscriber> saved = stored("new.person@example.org");
        QVERIFY(saved);
        QCOMPARE(saved->name(), QStringLiteral("New Person"));
        QCOMPARE(saved->tags(), QStringLiteral("donor"));
        QCOMPARE(TagRepository(db_->session()).find_by_name("donor")->usage_count(), 1); // counts follow saves
        // The step above never touches the consent box, so this shows that a subscriber added
        // through the form has consent unless it is unticked.
        QVERIFY(saved->has_consent());
        QCOMPARE(status_text(), QStringLiteral("Subscriber 'new.person@example.org' added successfully"));
        QCOMPARE(window_->count_label()->text(), QStringLiteral("Subscribers: 1 total, 1 active"));
        QCOMPARE(window_->subscriber_view()->model()->rowCount(), 1);
        QVERIFY(script.unexpected.isEmpty());
    }

    void add_subscriber_refusals() {
        add("taken@example.org", "Taken");
        open_window();
        // A write the database refuses, as a full disk would.
        db_->session().execute("CREATE TRIGGER refuse_fresh BEFORE INSERT ON subscribers "
                               "WHEN NEW.email = 'fresh@example.org' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        // Committed so that the window's saves meet the trigger too. It matches one address only,
        // which leaves the duplicate check on the other address unaffected.
        db_->session().commit();
        test::LogCapture logs;
        // What the step sees is collected here and checked after the dialog has closed. A failing
        // check inside the lambda would only leave the lambda, skipping the remaining clicks while
        // the dialog still waits.
        QString duplicate_error;
        QString save_error;
        QString kept_name;
        bool clamped = false;
        bool stayed_open = false;
        {
            // Scoped: a script still alive would also answer the next dialog.
            test::ModalScript script;
            // One dialog goes through three saves: a taken address, a new one the database
            // refuses, and the same new one once the trigger is gone. It must stay open after the
            // first two and close after the third.
            script.then([&](QWidget* w) {
                auto* dialog = qobject_cast<AddSubscriberDialog*>(w);
                fill(dialog->form(), "TAKEN@example.org", "Someone");
                click_save(w);
                // Read while the dialog is open, since a label in a closed dialog is never
                // visible. A hidden label counts as no error, whatever text it holds.
                duplicate_error =
                    dialog->form()->email_error()->isVisible() ? dialog->form()->email_error()->text() : "";
                fill(dialog->form(), "fresh@example.org", "Fresh");
                // The opt-in date cannot be moved into the future.
                dialog->form()->date_input()->setDateTime(utc_now().addDays(2));
                // Two days ahead was asked for. If the field was pulled back to the present, its
                // value is no later than this second, slightly later call of utc_now().
                clamped = dialog->form()->date_input()->dateTime() <= utc_now();
                click_save(w);
                stayed_open = dialog->isVisible();
                save_error = dialog->form()->save_error()->isVisible() ? dialog->form()->save_error()->text() : "";
                kept_name = dialog->form()->name_input()->text();
                // Removing the trigger changes nothing in the form, so the next click proves that
                // a failed save keeps the input and can simply be repeated.
                db_->session().execute("DROP TRIGGER refuse_fresh");
                db_->session().commit();
                click_save(w); // the same input, stored this time
            });
            window_->add_subscriber();
            QVERIFY(script.titles.isEmpty());
            QVERIFY(script.unexpected.isEmpty());
        }
        QCOMPARE(duplicate_error, QStringLiteral("Email already exists"));
        QVERIFY(clamped);
        QVERIFY(stayed_open);
        QVERIFY2(save_error.startsWith("Could not save: ") && save_error.contains("disk I/O error"),
                 qPrintable(save_error));
        QCOMPARE(kept_name, QStringLiteral("Fresh"));
        QVERIFY(logs.contains("Failed to add subscriber: "));
        QVERIFY(stored("fresh@example.org"));
        // The seeded subscriber and the new one: neither refused attempt left a row behind.
        QCOMPARE(stored_count(), 2);
    }

    void edit_subscriber_keeps_unlisted_tags() {
        TagRepository(db_->session()).create_tag("donor");
        db_->session().commit();
        // "Donor" differs from the master tag "donor" only in case, while "imported-2019" is not
        // in the master list at all. The form must show the first in the master's spelling and
        // keep the second as it is.
        const qint64 id = add("edit.me@example.org", "Old Name", true, "Donor,imported-2019");
        open_window();
        {
            // Scoped: a script still alive would also answer the next dialog.
            test::ModalScript script;
            script.then([](QWidget* w) {
                auto* dialog = qobject_cast<EditSubscriberDialog*>(w);
                QVERIFY(dialog);
                SubscriberForm* form = dialog->form();
                QCOMPARE(form->email_input()->text(), QStringLiteral("edit.me@example.org"));
                // A tag outside the master list is shown too, and can be removed.
                QCOMPARE(form->tag_widget()->get_selected_tags(), (QStringList{"donor", "imported-2019"}));
                form->name_input()->setText("New Name");
                click_save(w); // same address: passes the duplicate check
            });
            // The edit button works on the selected row, so the selection has to come first.
            window_->subscriber_view()->select_row(0);
            window_->subscriber_view()->edit_button()->click();
            QVERIFY(script.texts.isEmpty());
            QCOMPARE(status_text(), QStringLiteral("Subscriber 'edit.me@example.org' updated successfully"));
            const std::optional<Subscriber> saved = stored("edit.me@example.org");
            QCOMPARE(*saved->id(), id);
            QCOMPARE(saved->name(), QStringLiteral("New Name"));
            QCOMPARE(saved->get_tags(), (QStringList{"donor", "imported-2019"}));
            QCOMPARE(TagRepository(db_->session()).find_by_name("donor")->usage_count(), 0); // it had it already
        }
        // Unticking the unlisted tag removes it from the subscriber.
        test::ModalScript again;
        again.then([](QWidget* w) {
            auto* dialog = qobject_cast<EditSubscriberDialog*>(w);
            // Every chip is set explicitly, leaving just the donor tag ticked. Both spellings are
            // accepted, so the step does not depend on which one the chip carries.
            for (TagChip* chip : dialog->form()->tag_widget()->chips())
                chip->set_checked(chip->tag_name() == QLatin1String("Donor") ||
                                  chip->tag_name() == QLatin1String("donor"));
            click_save(w);
        });
        window_->edit_subscriber(id);
        QCOMPARE(stored("edit.me@example.org")->get_tags(), QStringList{"donor"});
        // The list's Tags column shows what was saved.
        const SubscriberTableModel* model = window_->subscriber_view()->model();
        QCOMPARE(model->data(model->index(0, int(SubscriberColumn::TAGS))).toString(), QStringLiteral("donor"));
        QCOMPARE(status_text(), QStringLiteral("Subscriber 'edit.me@example.org' updated successfully"));
    }

    void edit_subscriber_refusals_data() {
        // An empty expected text means that nothing may be shown in that place. The error under
        // the address must match exactly, while the save error and the status only have to begin
        // with the given text.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("save_error");
        QTest::addColumn<QString>("status");
        QTest::newRow("another subscriber's address") << "duplicate"
                                                      << "Email already exists for another subscriber"
                                                      << ""
                                                      << "";
        QTest::newRow("deleted meanwhile") << "vanished"
                                           << ""
                                           << "This subscriber no longer exists."
                                           << "Error: Subscriber not found";
        QTest::newRow("refused by the database") << "refused"
                                                 << ""
                                                 << "Could not save: "
                                                 << "Error updating subscriber: ";
    }
    void edit_subscriber_refusals() {
        QFETCH(QString, change);
        QFETCH(QString, error);
        QFETCH(QString, save_error);
        QFETCH(QString, status);
        const qint64 id = add("one@example.org", "One", true);
        add("two@example.org", "Two");
        open_window();
        test::LogCapture logs;
        test::ModalScript script;
        QString shown_error;
        QString shown_save_error;
        bool stayed_open = false;
        // The change is made after the dialog has loaded the subscriber, which is how a row can be
        // deleted or a write refused between opening and saving.
        script.then([&](QWidget* w) {
            auto* dialog = qobject_cast<EditSubscriberDialog*>(w);
            SubscriberForm* form = dialog->form();
            if (change == "duplicate")
                form->email_input()->setText("TWO@Example.org");
            if (change == "vanished") {
                db_->session().execute("DELETE FROM subscribers WHERE id = ?", {id});
                db_->session().commit();
            }
            if (change == "refused") {
                db_->session().execute("CREATE TRIGGER refuse_update BEFORE UPDATE ON subscribers "
                                       "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
                db_->session().commit();
                // The new name is also what tells the outcomes apart at the end: the stored name
                // must still be "One".
                form->name_input()->setText("Renamed");
            }
            click_save(w);
            shown_error = form->email_error()->isVisible() ? form->email_error()->text() : "";
            shown_save_error = form->save_error()->isVisible() ? form->save_error()->text() : "";
            stayed_open = dialog->isVisible();
            // The refused save leaves the dialog open, and edit_subscriber() would not return
            // until something closes it.
            if (dialog->isVisible())
                dialog->reject();
        });
        window_->edit_subscriber(id);
        QCOMPARE(shown_error, error);
        QVERIFY2(save_error.isEmpty() ? shown_save_error.isEmpty() : shown_save_error.startsWith(save_error),
                 qPrintable(shown_save_error));
        QVERIFY(stayed_open); // a refused save never loses what was typed
        QVERIFY(script.titles.isEmpty());
        QVERIFY2(status.isEmpty() ? status_text().isEmpty() : status_text().startsWith(status),
                 qPrintable(status_text()));
        if (change == "vanished")
            QVERIFY(logs.contains("Subscriber not found for update: id=" + QString::number(id)));
        // In the vanished case there is no stored row left, so the optional would be empty and
        // must not be dereferenced.
        if (change != "vanished")
            QCOMPARE(stored("one@example.org")->name(), QStringLiteral("One"));
    }

    void edit_of_a_missing_subscriber_opens_nothing() {
        open_window();
        test::ModalScript script;
        // An unknown id, a list holding only unknown ids and an empty list must all be passed over
        // without a dialog. No step is queued, and the short wait gives one that opens late time
        // to appear.
        window_->edit_subscriber(4242);
        window_->delete_subscribers({4242});
        window_->delete_subscribers({});
        QTest::qWait(30);
        QVERIFY(script.unexpected.isEmpty());
    }

    void unticking_consent_clears_the_date() {
        // Seeded with consent, so there is a date to lose. Unticking has to clear both the flag
        // and the date, and the active count drops from 1 to 0.
        const qint64 id = add("c@example.org", "C", true);
        open_window();
        test::ModalScript script;
        script.then([](QWidget* w) {
            qobject_cast<EditSubscriberDialog*>(w)->form()->consent_box()->setChecked(false);
            click_save(w);
        });
        window_->edit_subscriber(id);
        const std::optional<Subscriber> saved = stored("c@example.org");
        QVERIFY(!saved->consent_given());
        QVERIFY(!saved->consent_date());
        QCOMPARE(window_->count_label()->text(), QStringLiteral("Subscribers: 1 total, 0 active"));
    }

    void delete_subscribers_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << "Deleted 1 subscriber";
        QTest::newRow("two") << 2 << "Deleted 2 subscribers";
    }
    // Three subscribers are stored each time and the first one or two are deleted, so at least one
    // row must survive. With two, d0 and d1 are listed in the dialog and d2 remains.
    void delete_subscribers() {
        QFETCH(int, count);
        QFETCH(QString, message);
        QList<qint64> ids;
        for (int i = 0; i < 3; ++i)
            ids << add(QStringLiteral("d%1@example.org").arg(i), "D");
        open_window();
        test::ModalScript script;
        QStringList listed;
        script.then([&](QWidget* w) {
            auto* dialog = qobject_cast<DeleteSubscriberDialog*>(w);
            QVERIFY(dialog);
            for (int i = 0; i < dialog->address_list()->count(); ++i)
                listed << dialog->address_list()->item(i)->text();
            // confirm_box() may be null, so it is ticked only where the dialog has one.
            if (dialog->confirm_box())
                dialog->confirm_box()->setChecked(true);
            dialog->delete_button()->click();
        });
        window_->delete_subscribers(ids.mid(0, count));
        QCOMPARE(listed.size(), count);
        QCOMPARE(listed.front(), QStringLiteral("d0@example.org"));
        QCOMPARE(stored_count(), 3 - count);
        QCOMPARE(status_text(), message);
        QCOMPARE(window_->subscriber_view()->model()->rowCount(), 3 - count);
        // None of the seeded subscribers has consent, so the active count stays at 0 however many
        // are deleted.
        QCOMPARE(window_->count_label()->text(), QStringLiteral("Subscribers: %1 total, 0 active").arg(3 - count));
    }

    void failed_delete_deletes_nothing() {
        const qint64 first = add("keep1@example.org", "K");
        // The refused row comes second in the list, so one deletion has already gone through when
        // the failure occurs. The trigger is a TEMP one and exists only on the connection that
        // creates it, which is why it goes through the window's session.
        const qint64 second = add("keep2@example.org", "K");
        open_window();
        // The second deletion fails inside the database; the first must be undone too.
        window_->session().execute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON subscribers "
                                                  "WHEN OLD.id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                       .arg(second));
        test::LogCapture logs;
        test::ModalScript script;
        script.then([](QWidget* w) {
            auto* dialog = qobject_cast<DeleteSubscriberDialog*>(w);
            dialog->confirm_box()->setChecked(true);
            dialog->delete_button()->click();
        });
        window_->delete_subscribers({first, second});
        QVERIFY(logs.contains("Failed to delete subscribers: refused"));
        // Counted in a new session, so this shows that the first deletion was rolled back in the
        // database; the model check below shows that the list kept both rows too.
        QCOMPARE(stored_count(), 2);
        QCOMPARE(window_->subscriber_view()->model()->rowCount(), 2);
    }

    void manage_tags_and_about() {
        open_window();
        test::ModalScript script;
        // Steps are used in the order they are queued: the tags dialog takes this one, the About
        // box the next. Only the message box adds to script.titles, hence the single title
        // expected below.
        script.then([](QWidget* w) {
            QVERIFY(qobject_cast<ManageTagsDialog*>(w));
            qobject_cast<QDialog*>(w)->accept();
        });
        script.box();
        window_->actions().manage_tags->trigger();
        window_->actions().about->trigger();
        QCOMPARE(script.titles, QStringList{"About Non-Profit Brevlon"});
        const QString about = script.texts.front();
        QVERIFY(about.contains("<h2>Non-Profit Brevlon</h2>"));
        QVERIFY(about.contains(QStringLiteral("<p>Version 1.0.0 (built %1)</p>").arg(app_version::BUILD_DATE)));
        // Where the data and the log are, for a person asked to look at them.
        QVERIFY(about.contains(QStringLiteral("Database: ") +
                               QDir::toNativeSeparators(QFileInfo(Engine::instance().path()).absoluteFilePath())));
        QVERIFY(about.contains(QStringLiteral("Log file: ")));
        QVERIFY(about.contains("A free, privacy-first email marketing tool for nonprofits."));
        QVERIFY(about.contains("All subscriber data is stored locally on your computer."));
    }

    void import_export_and_unsubscribe_entries_open_their_dialogs() {
        open_window();
        test::ModalScript script;
        // The export dialog stands twice in the list because both the menu entry and the button on
        // the subscriber page must open it. The order here has to match the order of the triggers
        // below.
        for (const char* expected : {"brevlon::CSVImportWizard", "brevlon::CSVExportDialog", "brevlon::CSVExportDialog",
                                     "brevlon::ProcessUnsubscribesDialog"})
            script.then([expected](QWidget* w) {
                // The class name from the meta-object includes the namespace, so the dialogs can
                // be told apart without including their headers.
                QCOMPARE(QString(w->metaObject()->className()), QString(expected));
                qobject_cast<QDialog*>(w)->reject();
            });
        window_->actions().import_subscribers->trigger();
        window_->actions().export_subscribers->trigger();
        window_->subscriber_view()->export_button()->click();
        window_->actions().process_unsubscribes->trigger();
    }

    void close_saves_geometry_and_closes_the_session() {
        open_window();
        window_->setGeometry(QRect(40, 50, scaled(1100), scaled(820)));
        // Read back instead of assumed, because the window system or the minimum size may have
        // changed what was asked for.
        const QSize size = window_->size();
        test::LogCapture logs;
        QVERIFY(window_->close());
        // close() does not destroy the window, so its session can still be asked for its state.
        QVERIFY(!window_->session().is_open());
        const QString all = logs.joined();
        QVERIFY(all.indexOf("Database session closed") >= 0);
        QVERIFY(all.indexOf("Database session closed") < all.indexOf("MainWindow closing"));
        QVERIFY(get_settings_manager().stored_geometry_bytes("main_window"));
        // The first window is gone before the second is built, so the size can only have come from
        // the stored geometry.
        window_.reset();

        MainWindow again;
        QCOMPARE(again.size(), size);
    }

    void minimum_size_stays_on_the_screen_at_every_font_size() {
        open_window();
        const QSize screen = window_->screen()->availableSize();
        // Lengths grow with the font size, so the scaled minimum can exceed a small screen; a
        // minimum larger than the screen would leave a window that cannot be made to fit.
        for (int size : {16, 24, 32}) {
            get_theme_manager().set_font_size(size);
            QVERIFY2(window_->minimumSize().width() <= screen.width(), qPrintable(QString::number(size)));
            QVERIFY(window_->minimumSize().height() <= screen.height());
        }
        get_theme_manager().set_font_size(SettingsManager::DEFAULT_FONT_SIZE);
        // Back at the default font the minimum must follow the usual formula again, and not stay
        // at a value from a larger font.
        QCOMPARE(window_->minimumSize(), QSize(scaled(1024), scaled(768)).boundedTo(screen));
    }

    // A font change while the window is open: every page's buttons and labels
    // still show their whole text, and the navigation entries stay readable.
    // What a live font change leaves too small on the current page: texts
    // whose size did not follow (against the sizes at `base_size`), and
    // fields, labels and table rows lower than their text.
    QStringList stale_sizes(int view, int size, int base_size,
                            QHash<QWidget*, std::pair<QPointer<QWidget>, int>>& base_pixels) {
        QStringList found;
        QWidget* page = window_->views()->currentWidget();
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            // Asks whether the widget would show if the page did, which skips parts the page
            // itself has hidden.
            if (!widget->isVisibleTo(page))
                continue;
            const auto* label = qobject_cast<QLabel*>(widget);
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            // Only labels and buttons have their text size compared; for other widgets the text
            // stays empty and just the height checks further down apply.
            const QString text = label ? label->text() : button ? button->text() : QString();
            const QString name = QStringLiteral("%1 %2 \"%3\"")
                                     .arg(view)
                                     .arg(QString::fromLatin1(widget->metaObject()->className()),
                                          widget->objectName().isEmpty() ? text.left(30) : widget->objectName());
            if (!text.isEmpty()) {
                // QFontInfo reports the font really used, where the requested font might not state
                // a pixel size at all.
                const int pixels = QFontInfo(widget->font()).pixelSize();
                // A widget built since then has no size to compare with.
                const auto known = base_pixels.value(widget);
                // The map is keyed by address, and a new widget may get the address of a deleted
                // one. The QPointer turns null when its widget is deleted, so it matches only if
                // this is still the same widget; otherwise the recorded size is ignored.
                const int before = known.first == widget ? known.second : 0;
                // The first visit at the base size records; later visits compare, with 10 percent
                // leeway for rounding. A label of 21 px at 16 pt should be near 42 px at 32 pt: 38
                // to 46 px pass, 37 and 47 are reported. The test multiplies both sides by the
                // sizes instead of dividing, so no integer division loses precision.
                if (size == base_size && before == 0)
                    base_pixels.insert(widget, {widget, pixels});
                else if (before > 0 &&
                         (pixels * base_size < before * size * 0.9 || pixels * base_size > before * size * 1.1))
                    found << QStringLiteral("%1: text %2 px, was %3 px at %4 pt")
                                 .arg(name)
                                 .arg(pixels)
                                 .arg(before)
                                 .arg(base_size);
            }
            // Widgets that must show one full line: line edits, combo boxes, spin boxes (which
            // include date and time fields) and labels with a single unwrapped line. Wrapped
            // labels are left out of this check.
            const bool one_line = qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                                  qobject_cast<QAbstractSpinBox*>(widget) ||
                                  (label && !label->wordWrap() && !text.isEmpty() && !text.contains(QLatin1Char('\n')));
            if (one_line && widget->height() < widget->fontMetrics().height())
                found << QStringLiteral("%1: %2 px high for a %3 px line")
                             .arg(name)
                             .arg(widget->height())
                             .arg(widget->fontMetrics().height());
            // The first row stands for the rest. An empty table has no row to measure and is
            // passed over.
            if (auto* table = qobject_cast<QTableView*>(widget); table && table->model()->rowCount() > 0) {
                if (table->rowHeight(0) < table->fontMetrics().height())
                    found << QStringLiteral("%1: rows %2 px high for a %3 px line")
                                 .arg(name)
                                 .arg(table->rowHeight(0))
                                 .arg(table->fontMetrics().height());
            }
        }
        return found;
    }

    void font_change_without_restart_keeps_texts_whole() {
        // Gives the subscriber table a row, without which its row height would not be checked.
        add("a@example.org", "Ann", true);
        // As at start-up: the stored size applied before the window is built.
        get_theme_manager().apply_settings();
        open_window();
        window_->resize(2560, 1600); // room for 32 pt: what is measured is the change, not the screen
        QHash<QWidget*, std::pair<QPointer<QWidget>, int>> base_pixels;
        // The first pass at 16 sets the base sizes, 32 shows that everything grows, and the second
        // 16 shows that it shrinks back again.
        for (int size : {16, 32, 16}) {
            get_theme_manager().set_font_size(size);
            // Findings from all pages at one size are gathered and reported together, so a failure
            // lists every text affected and not only the first.
            QStringList clipped;
            for (int view = 0; view < window_->views()->count(); ++view) {
                window_->_switch_view(view);
                QTest::qWait(50); // pending layout requests
                QWidget* page = window_->views()->currentWidget();
                for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
                    // Other buttons, such as check boxes, draw an indicator beside the text, so
                    // comparing the text with the full width would say little about them.
                    if (!button->isVisibleTo(page) || button->text().isEmpty() || !qobject_cast<QPushButton*>(button))
                        continue;
                    // The width of the text in the button's current font must fit inside the
                    // button. A text of 90 px in a contents area of 80 px is listed as "80 < 90",
                    // followed by the hint and limits that help explain it.
                    const int needed = button->fontMetrics().horizontalAdvance(button->text());
                    if (button->contentsRect().width() < needed)
                        clipped << QStringLiteral("%1 \"%2\": %3 < %4 hint %5 max %6 parent %7")
                                       .arg(view)
                                       .arg(button->text())
                                       .arg(button->contentsRect().width())
                                       .arg(needed)
                                       .arg(button->sizeHint().width())
                                       .arg(button->maximumWidth())
                                       .arg(button->parentWidget()->width());
                }
                // The 16 must equal the first size in the loop: only a pass at the base size
                // records anything to compare with.
                clipped << stale_sizes(view, size, 16, base_pixels);
            }
            auto* navigation = window_->findChild<QListWidget*>();
            QVERIFY(navigation);
            for (int row = 0; row < navigation->count(); ++row) {
                // The item's rectangle comes from the list's layout, so a row height kept from the
                // smaller font shows up here as lower than the new text line.
                const QRect rect = navigation->visualItemRect(navigation->item(row));
                if (rect.height() < navigation->fontMetrics().height())
                    clipped << QStringLiteral("navigation \"%1\": %2 px high")
                                   .arg(navigation->item(row)->text())
                                   .arg(rect.height());
            }
            QVERIFY2(
                clipped.isEmpty(),
                qPrintable(
                    QStringLiteral("%1 pt, window %2x%3: ").arg(size).arg(window_->width()).arg(window_->height()) +
                    clipped.join(QLatin1String("; "))));
        }
        // Guards against a test that passes because it measured nothing.
        QVERIFY(!base_pixels.isEmpty());
    }

    void settings_actions_whole_at_the_largest_font_on_a_small_screen() {
        open_window();
        get_theme_manager().set_font_size(32);
        // Resized only after the font has grown, so the larger page is already in place when the
        // small size is requested.
        window_->resize(1400, 900);
        window_->_switch_view(MainWindow::VIEW_SETTINGS);
        // The longest status the row shows.
        window_->findChild<QPushButton*>(QStringLiteral("preview_button"))->click();
        QTest::qWait(50);
        // Nothing the page needs may make the window larger than the screen.
        QCOMPARE(window_->size(), QSize(1400, 900));
        for (const char* name : {"save_button", "reset_button"}) {
            auto* button = window_->findChild<QPushButton*>(QString::fromLatin1(name));
            QVERIFY(button->isVisible());
            // The visible region shrinks when a parent or scroll area cuts the button off;
            // equality with its full rectangle means that none of it is hidden.
            QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
            // The button's rectangle is translated into window coordinates, since it may sit
            // several parents deep.
            QVERIFY2(window_->rect().contains(QRect(button->mapTo(window_.get(), QPoint(0, 0)), button->size())), name);
            QVERIFY2(button->contentsRect().width() >= button->fontMetrics().horizontalAdvance(button->text()), name);
        }
        get_theme_manager().set_font_size(16);
    }

    void leaving_settings_with_unsaved_changes_asks() {
        open_window();
        window_->_switch_view(MainWindow::VIEW_SETTINGS);
        auto* settings = qobject_cast<SettingsView*>(window_->views()->currentWidget());
        QVERIFY(settings);
        // Typed into the field but never saved, which is what makes the page count as changed for
        // the rest of the test.
        settings->findChild<QLineEdit*>(QStringLiteral("from_name_edit"))->setText(QStringLiteral("Team"));
        {
            test::ModalScript answers;
            // Each question gets a script in its own block, so no script is left alive to answer
            // the next one.
            answers.box(QMessageBox::Cancel);
            window_->_switch_view(MainWindow::VIEW_CAMPAIGNS);
            QCOMPARE(answers.titles, QStringList{QStringLiteral("Unsaved Changes")});
        }
        // Cancelling must restore both halves: the page stays and the highlight in the navigation
        // list goes back to Settings.
        QCOMPARE(window_->current_view(), MainWindow::VIEW_SETTINGS);
        QCOMPARE(window_->navigation()->current_row(), MainWindow::VIEW_SETTINGS);
        {
            // Quitting asks as well; staying keeps the window open.
            test::ModalScript answers;
            answers.box(QMessageBox::Cancel);
            // close() returns false when the window refuses the close event.
            QVERIFY(!window_->close());
            QCOMPARE(answers.titles.size(), 1);
        }
        {
            test::ModalScript answers;
            answers.box(QMessageBox::Discard);
            window_->_switch_view(MainWindow::VIEW_CAMPAIGNS);
            QCOMPARE(answers.titles.size(), 1);
        }
        QCOMPARE(window_->current_view(), MainWindow::VIEW_CAMPAIGNS);
        QVERIFY(!settings->has_unsaved_changes());
        // Discarding drops the typed name. init() cleared the settings, so an empty sender name
        // shows that "Team" was never written.
        QCOMPARE(get_settings_manager().get_sender_name(), QString());
    }

    void default_size_without_saved_geometry() {
        // init() has cleared the settings, so there is no stored geometry to restore. The expected
        // size is 1280 by 800 after scaling, with each side cut to the available screen if that is
        // smaller.
        MainWindow window;
        QCOMPARE(window.size(), QSize(scaled(1280), scaled(800)).boundedTo(window.screen()->availableSize()));
    }

    void help_section_of_the_active_window() {
        open_window();
        QCOMPARE(MainWindow::help_section_for(window_.get()), QStringLiteral("subscribers"));
        QCOMPARE(MainWindow::help_section_for(nullptr), QString());
        // The dialogs are only constructed, never run. They are children of the window but live on
        // the stack, so they end with this scope and detach from it before cleanup() destroys the
        // window.
        AddSubscriberDialog add(window_->session(), window_.get());
        QCOMPARE(MainWindow::help_section_for(&add), QStringLiteral("add-subscribers"));
        // This dialog answers with the same section as the window on its Subscribers page, while
        // the add dialog above has one of its own.
        ManageTagsDialog tags(window_->session(), window_.get());
        QCOMPARE(MainWindow::help_section_for(&tags), QStringLiteral("subscribers"));
    }
};

// Provides main() with a QApplication, which the widgets need. The .moc include after it brings in
// the meta-object code for the test class defined above.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
