/*
 * Works the subscriber page inside a main window, over a fresh database of five subscribers of
 * whom four have consented. The tests set a filter or a table selection, start a bulk action from
 * the toolbar and answer its dialog through ModalAnswers, then check labels, messages and rows
 * read through the test's own session. A ModalAnswers must exist before the click or trigger that
 * opens the dialog, and its inner block ends it before the next step.
 */
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/ModalAnswers.h"
#include "ui/subscribers/BulkOperationsToolbar.h"
#include "ui/subscribers/BulkTagDialog.h"
#include "ui/subscribers/SubscriberFilterWidget.h"
#include "ui/subscribers/SubscriberListView.h"
#include "ui/subscribers/SubscriberPageView.h"
#include "ui/subscribers/SubscriberTableModel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

using namespace brevlon;

// The subscriber page's filter bar and bulk toolbar, placed in the running
// window: filter by tag, select every match, tag them and unsubscribe them.
class TestSubscriberBulkPage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    std::unique_ptr<MainWindow> window_;

    SubscriberPageView* page() const { return window_->subscriber_page(); }
    BulkOperationsToolbar* toolbar() const { return page()->bulk_toolbar(); }

    QString tags_of(const QString& email) {
        // Reads the stored column and not the table on screen, so it shows what the action really
        // wrote.
        return db_->session().scalar("SELECT tags FROM subscribers WHERE email = ?", {email}).toString();
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
        test::SegmentFixture f(db_->session());
        const QDateTime consent = QDateTime::currentDateTimeUtc().addDays(-3);
        f.subscriber("ann@example.org", "Ann", "donor", true, consent);
        f.subscriber("bob@example.org", "Bob", "donor,events", true, consent);
        // Matches the donor filter despite the capital, but is not active; the later counts depend
        // on both.
        f.subscriber("cat@example.org", "Cat", "Donor", false);
        f.subscriber("dan@example.org", "Dan", "events", true, consent);
        f.subscriber("eve@example.org", "Eve", QString(), true, consent);
        db_->session().commit();
        window_ = std::make_unique<MainWindow>();
        window_->show();
    }
    void cleanup() {
        // The window's views work on the database, so the window has to go first.
        window_.reset();
        db_.reset();
    }

    void the_page_carries_the_filter_and_the_toolbar() {
        QCOMPARE(window_->views()->currentWidget(), page());
        QVERIFY(page()->filter_widget()->isVisible());
        QVERIFY(toolbar()->isVisible());
        QVERIFY(!window_->subscriber_view()->search_box()->isVisible()); // merged into the filter bar
        // Greater than 0, not just found: findText() gives -1 for a missing entry, and index 0 is
        // not a tag.
        QVERIFY(page()->filter_widget()->tag_box()->findText("donor") > 0);
        QVERIFY(!toolbar()->delete_button()->isEnabled());
    }

    void filter_by_tag_select_all_tag_and_unsubscribe() {
        QCOMPARE(window_->count_label()->text(), QStringLiteral("Subscribers: 5 total, 4 active"));
        page()->filter_widget()->tag_box()->setCurrentText("donor");
        QCOMPARE(window_->subscriber_view()->model()->rowCount(), 3);

        toolbar()->select_box()->setCurrentIndex(2); // "Select All Matching Filter"
        QCOMPARE(toolbar()->count_label()->text(), QStringLiteral("3 selected"));
        {
            ModalAnswers answers({}, [](QDialog* dialog) {
                auto* tags = qobject_cast<BulkTagDialog*>(dialog);
                QVERIFY(tags);
                // Typed with a capital but stored and reported as spring, while a tag a subscriber
                // already has, such as Donor, keeps its spelling.
                tags->tags_input()->setText("Spring");
                tags->apply_button()->click();
            });
            toolbar()->add_tags_action()->trigger();
            QCOMPARE(answers.dialogs_seen, 1);
        }
        QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Added spring to 3 subscriber(s)"));
        QCOMPARE(tags_of("cat@example.org"), QStringLiteral("Donor,spring"));
        QCOMPARE(tags_of("dan@example.org"), QStringLiteral("events"));
        // One use for each tagged subscriber: ann, bob and cat.
        QCOMPARE(TagRepository(db_->session()).find_by_name("spring")->usage_count(), 3);
        QVERIFY(page()->filter_widget()->tag_box()->findText("spring") > 0);
        QCOMPARE(toolbar()->selection_count(), 0);

        // The finished action emptied the selection, but the donor filter still holds, so this
        // picks the same three again. Setting index 2 a second time works because the box has gone
        // back to its first entry.
        toolbar()->select_box()->setCurrentIndex(2);
        {
            ModalAnswers answers({QMessageBox::Yes});
            toolbar()->unsubscribe_button()->click();
            QCOMPARE(answers.titles, QStringList{"Unsubscribe Subscribers"});
            QVERIFY(answers.texts.value(0).startsWith("Unsubscribe 3 subscriber(s)?"));
        }
        // Three were unsubscribed but the active count drops by two, from 4 to 2, because cat had
        // not consented before.
        QCOMPARE(window_->count_label()->text(), QStringLiteral("Subscribers: 5 total, 2 active"));
        QCOMPARE(SubscriberRepository(db_->session()).count_consented(), qint64(2));
    }

    void a_declined_delete_of_the_page_selection_changes_nothing() {
        // Selecting in the table feeds the toolbar directly, without its drop-down.
        window_->subscriber_view()->table()->selectAll();
        QCOMPARE(toolbar()->selection_count(), 5);
        {
            ModalAnswers answers({QMessageBox::No});
            toolbar()->delete_button()->click();
            QCOMPARE(answers.titles, QStringList{"Delete Subscribers"});
        }
        QCOMPARE(SubscriberRepository(db_->session()).count(), qint64(5));
        {
            // Nothing is selected again: the declined delete kept the selection, so the same five
            // rows go now.
            ModalAnswers answers({QMessageBox::Yes});
            toolbar()->delete_button()->click();
        }
        QCOMPARE(SubscriberRepository(db_->session()).count(), qint64(0));
        QCOMPARE(window_->count_label()->text(), QStringLiteral("Subscribers: 0 total, 0 active"));
    }
};

QTEST_MAIN(TestSubscriberBulkPage)
#include "test_subscriber_bulk_page.moc"
