/*
 * Runs the subscriber list against a real test database and checks paging, searching, sorting,
 * selection and the context menu. seed() writes subscribers, then make_view() builds a shown view
 * whose loader queries the same session and loads the first page. From there a test acts by mouse,
 * key or signal and compares the model, the paging bar and the emitted signals. The loader shares
 * two members with the tests: a counter of its calls and a switch that makes its next call fail.
 * Both are reset before each test or data row, together with the database, and a view must not
 * outlive the session its loader uses.
 */
#include "repositories/SubscriberPageQuery.h"
#include "repositories/SubscriberRepository.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/common/PaginationWidget.h"
#include "ui/subscribers/SubscriberListView.h"
#include "ui/subscribers/SubscriberTableModel.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace brevlon;

// The subscriber page over a real database through the window's loader.
class TestSubscriberListView : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    // Counts the loader's calls, failed ones included, so a test can prove that an action caused
    // no load.
    int loads_ = 0;
    // Makes the next load throw. The loader clears it itself, so just one call fails.
    bool fail_next_ = false;

    void seed(int count, const std::function<void(Subscriber&, int)>& shape = {}) {
        SubscriberRepository repo(db_->session());
        std::vector<Subscriber> list;
        for (int i = 0; i < count; ++i) {
            Subscriber s(QStringLiteral("person%1@example.org").arg(i, 4, 10, QLatin1Char('0')),
                         QStringLiteral("Person %1").arg(i));
            // Calling an empty std::function throws, and most callers pass no callback.
            if (shape)
                shape(s, i);
            list.push_back(s);
        }
        repo.create_many(list);
        db_->session().commit();
    }

    // Seed the database before calling this, because the first page is loaded here. Spies set up
    // on the returned view therefore do not see that first load.
    std::unique_ptr<SubscriberListView> make_view() {
        auto view = std::make_unique<SubscriberListView>();
        // The lambda keeps a pointer to the test object and fetches the session anew at each call.
        // The view must be destroyed before cleanup() resets db_.
        view->set_data_loader([this](int page, int size, const QString& text) {
            ++loads_;
            if (fail_next_) {
                // Cleared before the throw, since nothing after the throw would run.
                fail_next_ = false;
                throw std::runtime_error("disk gone");
            }
            return SubscriberPageQuery(db_->session()).load(page, size, text);
        });
        view->resize(900, 600);
        view->show();
        view->activateWindow();
        // Key and focus tests need an active window. The result is deliberately not checked, so a
        // platform that never activates the window does not fail the test at this point.
        [[maybe_unused]] bool active = QTest::qWaitForWindowActive(view.get());
        // Page numbers are zero-based in the view, the model and the loader, while the page box
        // shows them from one.
        view->load_page(0);
        return view;
    }

    static QString record_text(const SubscriberListView& v) { return v.paging_bar()->record_label()->text(); }
    // The order is first, previous, next, last, and the expected lists in the data rows follow it.
    static QList<bool> paging_enabled(const SubscriberListView& v) {
        const PaginationWidget* bar = v.paging_bar();
        return {bar->first_button()->isEnabled(), bar->previous_button()->isEnabled(), bar->next_button()->isEnabled(),
                bar->last_button()->isEnabled()};
    }
    static QStringList emails(const SubscriberListView& v) {
        QStringList out;
        for (const SubscriberData& row : v.model()->subscribers())
            out << row.email;
        return out;
    }
    // For checks on which rows a page holds, regardless of how the model has sorted them.
    static QStringList sorted_emails(const SubscriberListView& v) {
        QStringList out = emails(v);
        out.sort();
        return out;
    }
    // The middle of the row's first cell in viewport coordinates. Clicks must therefore go to the
    // table's viewport, not to the table itself.
    static QPoint row_point(const SubscriberListView& v, int row) {
        return v.table()->visualRect(v.model()->index(row, 0)).center();
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    // Runs before each data row as well, so row counts and ids do not carry over from one row to
    // the next.
    void init() {
        db_ = std::make_unique<test::TestDatabase>();
        loads_ = 0;
        fail_next_ = false;
    }
    void cleanup() { db_.reset(); }

    void paging_labels_and_buttons_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("of");
        QTest::addColumn<QList<bool>>("enabled");
        // An empty list still counts as one page: the label reads "of 1", the box shows 1 and all
        // four buttons are off.
        QTest::newRow("empty") << 0 << 0 << 0 << "0 subscribers"
                               << "of 1" << QList<bool>{false, false, false, false};
        // With 50 rows to a page, 120 subscribers fill two pages and leave 20 for the third, which
        // has index 2. It starts at record 2 * 50 + 1 = 101.
        QTest::newRow("120, last page") << 120 << 2 << 20 << "Showing 101-120 of 120 subscribers"
                                        << "of 3" << QList<bool>{true, true, false, false};
        // 1500 / 50 gives exactly 30 pages, with no empty one at the end. The total is shown with
        // a thousands separator.
        QTest::newRow("1500, first page") << 1500 << 0 << 50 << "Showing 1-50 of 1,500 subscribers"
                                          << "of 30" << QList<bool>{false, false, true, true};
    }
    void paging_labels_and_buttons() {
        QFETCH(int, count);
        QFETCH(int, page);
        QFETCH(int, rows);
        QFETCH(QString, record);
        QFETCH(QString, of);
        QFETCH(QList<bool>, enabled);
        seed(count);
        auto view = make_view();
        QSignalSpy pages(view.get(), &SubscriberListView::page_changed);
        // Reaches the wanted page by pressing Next that many times, so page 0 means no click and
        // no page_changed signal. The spy was attached after the first load and counts just these
        // clicks.
        for (int i = 0; i < page; ++i)
            QTest::mouseClick(view->paging_bar()->next_button(), Qt::LeftButton);
        QCOMPARE(pages.count(), page);
        QCOMPARE(view->model()->rowCount(), rows);
        QCOMPARE(record_text(*view), record);
        QCOMPARE(view->paging_bar()->of_label()->text(), of);
        // The box counts from one, so index 2 appears as 3.
        QCOMPARE(view->paging_bar()->page_box()->value(), page + 1);
        QCOMPARE(paging_enabled(*view), enabled);
    }

    void paging_controls_move_between_pages() {
        seed(120);
        auto view = make_view();
        PaginationWidget* bar = view->paging_bar();
        QTest::mouseClick(bar->last_button(), Qt::LeftButton);
        QCOMPARE(view->model()->current_page(), 2);
        QTest::mouseClick(bar->previous_button(), Qt::LeftButton);
        QCOMPARE(view->model()->current_page(), 1);
        QTest::mouseClick(bar->first_button(), Qt::LeftButton);
        QCOMPARE(view->model()->current_page(), 0);
        // Setting the value to 3 asks for the page with index 2. Its rows are the subscribers
        // numbered 100 to 119, hence person0100 as the first address below.
        bar->page_box()->setValue(3); // a number typed in the box
        QCOMPARE(view->model()->current_page(), 2);
        QCOMPARE(sorted_emails(*view).first(), QStringLiteral("person0100@example.org"));

        // Keys while the table has focus.
        view->table()->setFocus();
        QTest::keyClick(view->table(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view->model()->current_page(), 0);
        QTest::keyClick(view->table(), Qt::Key_PageDown);
        QCOMPARE(view->model()->current_page(), 1);
        QTest::keyClick(view->table(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view->model()->current_page(), 2);
        QTest::keyClick(view->table(), Qt::Key_PageUp);
        QCOMPARE(view->model()->current_page(), 1);
        // The table is on page 1 here. The first PageUp loads page 0, and the second has nowhere
        // to go and must not call the loader, which leaves one extra load.
        const int before = loads_;
        QTest::keyClick(view->table(), Qt::Key_PageUp);
        QTest::keyClick(view->table(), Qt::Key_PageUp); // already on the first page: nothing to load
        QCOMPARE(loads_, before + 1);
    }

    void search_reloads_from_the_first_page_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("address before name, each once")
            << "smith" << QStringList{"a.smith@example.org", "c.smith@example.org", "b@example.org"};
        QTest::newRow("capitals") << "SMITH"
                                  << QStringList{"a.smith@example.org", "c.smith@example.org", "b@example.org"};
        // No stored address or name contains an underscore. It works as the LIKE wildcard for a
        // single character, so all four rows match.
        QTest::newRow("underscore matches all")
            << "_" << QStringList{"a.smith@example.org", "b@example.org", "c.smith@example.org", "d@example.org"};
        // The quote is treated as ordinary search text, which no row contains. The final count in
        // the test confirms that the table still has its four rows.
        QTest::newRow("quote and fragment") << "x' OR '1'='1" << QStringList{};
    }
    void search_reloads_from_the_first_page() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        SubscriberRepository repo(db_->session());
        // "Bo SMITHERS" can be found by name only, and c.smith has a null name and can be found by
        // address only. Dee matches neither way.
        for (const auto& [email, name] : QList<QPair<QString, QString>>{{"a.smith@example.org", "Ann Smith"},
                                                                        {"b@example.org", "Bo SMITHERS"},
                                                                        {"c.smith@example.org", QString()},
                                                                        {"d@example.org", "Dee"}}) {
            Subscriber s(email, name);
            repo.create(s);
        }
        db_->session().commit();
        auto view = make_view();
        QSignalSpy searched(view.get(), &SubscriberListView::search_changed);
        QTest::keyClicks(view->search_box(), text);
        // Typing "smith" therefore emits five signals, and the last one carries the complete text.
        QCOMPARE(searched.count(), text.size()); // one load per keystroke, no delay
        QCOMPARE(searched.last().at(0).toString(), text);
        QCOMPARE(view->model()->current_page(), 0);
        view->model()->sort(-1, Qt::AscendingOrder); // ignored: keep the loaded order visible
        QStringList loaded;
        // The view sorts its page by address, which hides the order the query returned. That order
        // is checked on a direct query here, while the view is compared below by content alone.
        for (const SubscriberData& row : SubscriberPageQuery(db_->session()).load(0, 50, text).rows)
            loaded << row.email;
        QCOMPARE(loaded, expected);
        QStringList shown = emails(*view);
        shown.sort();
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(shown, sorted);
        QCOMPARE(repo.count(), 4);
    }

    // A load that throws must leave rows, page number and label as they were, and the error must
    // go to the log instead of escaping from the click.
    void loader_failure_keeps_the_previous_page() {
        seed(60);
        auto view = make_view();
        const QStringList before = emails(*view);
        // Attached after the first page has loaded, so each spy sees the failing load alone.
        QSignalSpy started(view->model(), &SubscriberTableModel::loading_started);
        QSignalSpy finished(view->model(), &SubscriberTableModel::loading_finished);
        test::LogCapture logs;
        fail_next_ = true;
        QTest::mouseClick(view->paging_bar()->next_button(), Qt::LeftButton);
        QCOMPARE(emails(*view), before);
        QCOMPARE(view->model()->current_page(), 0);
        QCOMPARE(record_text(*view), QStringLiteral("Showing 1-50 of 60 subscribers"));
        // The log names the page by its zero-based index: page 1 is the second page, which Next
        // asked for.
        QVERIFY(logs.contains("Error loading page 1: disk gone"));
        QCOMPARE(started.count(), 1);
        // The finished signal comes after a failure too, so whatever reacted to the started signal
        // is not left waiting.
        QCOMPARE(finished.count(), 1);
    }

    void refresh_after_the_last_page_emptied() {
        seed(120);
        auto view = make_view();
        QTest::mouseClick(view->paging_bar()->last_button(), Qt::LeftButton);
        // The fresh database numbers its rows from 1, so this leaves 100 subscribers on two pages.
        // The page being shown, index 2, no longer exists.
        db_->session().execute("DELETE FROM subscribers WHERE id > 100");
        db_->session().commit();
        view->refresh();
        // refresh() falls back to the last page that still has rows, not to the first one.
        QCOMPARE(view->model()->current_page(), 1);
        QCOMPARE(record_text(*view), QStringLiteral("Showing 51-100 of 100 subscribers"));
        QCOMPARE(view->paging_bar()->of_label()->text(), QStringLiteral("of 2"));
        db_->session().execute("DELETE FROM subscribers");
        db_->session().commit();
        view->refresh();
        // With no rows left at all, the fallback ends at page 0 instead of going below it.
        QCOMPARE(view->model()->current_page(), 0);
        QCOMPARE(record_text(*view), QStringLiteral("0 subscribers"));
    }

    void selection_drives_buttons_and_signals() {
        seed(5);
        auto view = make_view();
        QSignalSpy selected(view.get(), &SubscriberListView::subscriber_selected);
        QSignalSpy changed(view.get(), &SubscriberListView::selection_changed);
        QSignalSpy edits(view.get(), &SubscriberListView::edit_requested);
        QSignalSpy deletes(view.get(), &SubscriberListView::delete_requested);
        QVERIFY(!view->edit_button()->isEnabled());
        QVERIFY(!view->delete_button()->isEnabled());

        view->select_row(1);
        // Ids are read from the model by row, because the row order depends on the sorting and not
        // on the order of insertion.
        const qint64 id1 = *view->model()->get_subscriber_id_at_row(1);
        QVERIFY(view->edit_button()->isEnabled());
        QCOMPARE(selected.last().at(0).toLongLong(), id1);
        QTest::mouseClick(view->edit_button(), Qt::LeftButton);
        QCOMPARE(edits.last().at(0).toLongLong(), id1);
        view->table()->setFocus();
        // Return in the table asks for the same edit as the button, which makes this the second
        // request.
        QTest::keyClick(view->table(), Qt::Key_Return);
        QCOMPARE(edits.count(), 2);
        // Return in a text box belongs to that box, whatever row is selected.
        view->search_box()->setFocus();
        QTest::keyClick(view->search_box(), Qt::Key_Return);
        view->paging_bar()->page_box()->setFocus();
        QTest::keyClick(view->paging_bar()->page_box(), Qt::Key_Return);
        QCOMPARE(edits.count(), 2);
        view->table()->setFocus();

        // Holding Ctrl adds row 3 to the selection and keeps row 1.
        QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, Qt::ControlModifier, row_point(*view, 3));
        // Two ids also show that row 1 stayed selected while the search box and the page box took
        // Return; a reload in between would have dropped it.
        QCOMPARE(view->get_selected_subscriber_ids().size(), 2);
        // Editing needs exactly one selected row, while deleting accepts several.
        QVERIFY(!view->edit_button()->isEnabled());
        QVERIFY(view->delete_button()->isEnabled());
        QCOMPARE(changed.last().at(0).value<QList<qint64>>().size(), 2);
        QTest::keyClick(view->table(), Qt::Key_Return); // Enter edits only one
        QCOMPARE(edits.count(), 2);
        QTest::keyClick(view->table(), Qt::Key_Delete);
        QCOMPARE(deletes.count(), 1);
        QCOMPARE(deletes.last().at(0).value<QList<qint64>>(), view->get_selected_subscriber_ids());

        // The first click of a double click selects the row.
        QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, Qt::NoModifier, row_point(*view, 4));
        QTest::mouseDClick(view->table()->viewport(), Qt::LeftButton, Qt::NoModifier, row_point(*view, 4));
        QCOMPARE(edits.last().at(0).toLongLong(), *view->model()->get_subscriber_id_at_row(4));

        view->refresh(); // a reload drops the selection, and the buttons follow
        QVERIFY(!view->delete_button()->isEnabled());
    }

    void context_menu_follows_the_selection_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selected_after");
        // A right click on an unselected row first makes it the only selected one, so three
        // selected rows become one and the menu offers both entries.
        QTest::newRow("unselected row among three others")
            << QList<int>{0, 1, 2} << 4 << QStringList{"Edit", "Delete"} << 1;
        // A click inside the selection keeps it. With two rows Edit is left out, and Delete shows
        // how many rows it would affect.
        QTest::newRow("two selected, click one of them") << QList<int>{0, 2} << 2 << QStringList{"Delete (2)"} << 2;
        QTest::newRow("nothing selected") << QList<int>{} << 3 << QStringList{"Edit", "Delete"} << 1;
    }
    void context_menu_follows_the_selection() {
        QFETCH(QList<int>, selected);
        QFETCH(int, clicked);
        QFETCH(QStringList, entries);
        QFETCH(int, selected_after);
        seed(6);
        auto view = make_view();
        // Rows are selected through the selection model with the Select flag, which adds each row
        // to those already chosen.
        for (int row : selected)
            view->table()->selectionModel()->select(view->model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QStringList shown;
        // The open menu blocks the emit below in its own event loop. The timer has to be started
        // first: it fires inside that loop, notes the entries and closes the menu so that the test
        // can go on.
        QTimer::singleShot(50, this, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    shown << a->text();
                menu->close();
            }
        });
        emit view->table()->customContextMenuRequested(row_point(*view, clicked));
        QCOMPARE(shown, entries);
        QCOMPARE(view->get_selected_subscriber_ids().size(), selected_after);
        // With one row left selected, it has to be the clicked one and not a leftover of the
        // earlier selection.
        if (selected_after == 1)
            QCOMPARE(view->get_selected_subscriber_ids().front(), *view->model()->get_subscriber_id_at_row(clicked));
    }

    void context_menu_outside_rows_does_nothing() {
        seed(2);
        auto view = make_view();
        bool opened = false;
        // Should a menu open after all, this records it and closes it, so the test fails instead
        // of hanging in the menu.
        QTimer::singleShot(50, this, [&opened] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                opened = true;
                popup->close();
            }
        });
        // Two rows fill only the top of the 600 pixel high view, so a point 5 pixels above the
        // bottom edge lies below them.
        emit view->table()->customContextMenuRequested(QPoint(5, view->table()->viewport()->height() - 5));
        // No menu means that the emit returns at once. Waiting 100 ms gives the 50 ms timer its
        // chance to run before the result is read.
        QTest::qWait(100);
        QVERIFY(!opened);
    }

    void header_click_sorts_the_page() {
        seed(3, [](Subscriber& s, int i) {
            // Only the middle subscriber gets a consent date. Sorted by address it stands second,
            // so finding it at the front later must come from sorting by date.
            if (i == 1)
                s.give_consent();
        });
        auto view = make_view();
        QHeaderView* header = view->table()->horizontalHeader();
        // The list opens by address, A to Z, and the header's arrow says so.
        QCOMPARE(view->model()->sort_column(), SubscriberColumn::EMAIL);
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QStringList emails;
        for (const SubscriberData& row : view->model()->subscribers())
            emails << row.email;
        QStringList sorted = emails;
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(emails, sorted);
        QCOMPARE(view->model()->sort_order(), header->sortIndicatorOrder());
        // The header receives its mouse events on its viewport. The x position lies 5 pixels
        // inside section 3, the consent date column.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
        // The direction after the first click is noted, not assumed. What matters is that the
        // second click reverses it.
        const Qt::SortOrder order = header->sortIndicatorOrder();
        QCOMPARE(view->model()->sort_column(), SubscriberColumn::CONSENT_DATE);
        // The one dated row comes first in either order; undated rows stay last.
        QVERIFY(view->model()->subscribers().front().consent_date.has_value());
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
        QVERIFY(header->sortIndicatorOrder() != order);
        QVERIFY(view->model()->subscribers().front().consent_date.has_value());
    }

    void without_loader_nothing_loads() {
        // Built directly, as make_view() would install a loader. Asking for a page must then end
        // in a log message and not in a call to an empty function.
        SubscriberListView view;
        test::LogCapture logs;
        view.load_page(0);
        QVERIFY(logs.contains("No data loader set, cannot load page"));
    }
};

// Generates main() with an application object and runs the private slots as tests. Slots ending in
// _data supply the rows for the test of the same name.
QTEST_MAIN(TestSubscriberListView)
#include "test_subscriber_list_view.moc"
