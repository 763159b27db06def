/*
 * Drives a filter bar, a bulk toolbar and a progress dialog as standalone widgets, with no window
 * or database behind them. Input goes in through their child controls or setters, and results are
 * read from label texts, enabled states and signals recorded by QSignalSpy. Signal arguments
 * arrive as QVariant, so criteria and requests are unpacked with value<T>() before they are
 * compared. The tests build their widgets on the stack, so no widget state carries over from one
 * to the next.
 */
#include "support/LogCapture.h"
#include "ui/subscribers/BulkOperationsToolbar.h"
#include "ui/subscribers/BulkProgressDialog.h"
#include "ui/subscribers/SubscriberFilterWidget.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace brevlon;

// The reusable filter bar, bulk toolbar and progress dialog.
class TestFilterAndBulkWidgets : public QObject {
    Q_OBJECT

    static FilterCriteria criteria_of(const QSignalSpy& spy, int i) {
        // Takes the first argument of emission i. The caller must know that at least i + 1
        // emissions were recorded, because QList::at() does not accept an index out of range.
        return spy.at(i).front().value<FilterCriteria>();
    }

  private slots:
    void typing_reports_once_after_the_pause() {
        SubscriberFilterWidget filter(nullptr, 100);
        QSignalSpy changed(&filter, &SubscriberFilterWidget::filter_changed);
        QStringList panel;
        for (const char* key : {"s", "m", "i", "t", "h"}) {
            QTest::keyClicks(filter.search_input(), key);
            panel << filter.indicator_text()->text();
        }
        // The indicators follow every keystroke; the report waits.
        QCOMPARE(panel.front(), QStringLiteral("Search: \"s\""));
        QCOMPARE(panel.back(), QStringLiteral("Search: \"smith\""));
        QCOMPARE(changed.count(), 0);
        // wait() runs the event loop until the first report, for at most a second. The extra 150
        // ms gives a second report time to arrive, so a report for each keystroke would be
        // counted.
        QVERIFY(changed.wait(1000));
        QTest::qWait(150);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(criteria_of(changed, 0).search_text, QStringLiteral("smith"));
    }

    void indicators_show_what_is_active_data() {
        QTest::addColumn<QString>("search");
        // An index into the status box: 0 sets no filter, 1 is consented and 2 is not_consented.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("text"); // empty: the panel is hidden
        QTest::newRow("blanks only are no filter") << "   " << 0 << ""
                                                   << "";
        QTest::newRow("status and tag") << "" << 2 << "volunteer"
                                        << "Status: not_consented | Tags: volunteer";
        // The blanks around ann are missing from the expected text, so the search is trimmed
        // before it is shown.
        QTest::newRow("all three") << " ann " << 1 << "donor"
                                   << "Search: \"ann\" | Status: consented | Tags: donor";
    }
    void indicators_show_what_is_active() {
        QFETCH(QString, search);
        QFETCH(int, status);
        QFETCH(QString, tag);
        QFETCH(QString, text);
        SubscriberFilterWidget filter;
        // The tags go in unsorted with Board last; finding it at index 1 shows that the widget
        // sorts them behind the fixed All Tags entry.
        filter.set_available_tags({"volunteer", "donor", "Board"});
        QCOMPARE(filter.tag_box()->itemText(0), QStringLiteral("All Tags"));
        QCOMPARE(filter.tag_box()->itemText(1), QStringLiteral("Board")); // case-sensitive order
        filter.search_input()->setText(search);
        filter.status_box()->setCurrentIndex(status);
        if (!tag.isEmpty())
            filter.tag_box()->setCurrentText(tag);
        // isHidden() reads the panel's own flag. isVisible() would be false in every row, because
        // the filter itself is never shown.
        QCOMPARE(filter.indicator_panel()->isHidden(), text.isEmpty());
        QCOMPARE(filter.clear_button()->isEnabled(), !text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(filter.indicator_text()->text(), text);
        QCOMPARE(filter.criteria().is_active(), !text.isEmpty());
    }

    void choices_report_at_once_and_clear_resets() {
        SubscriberFilterWidget filter;
        filter.set_available_tags({"donor"});
        QSignalSpy changed(&filter, &SubscriberFilterWidget::filter_changed);
        QSignalSpy cleared(&filter, &SubscriberFilterWidget::filters_cleared);
        filter.set_consent_status(ConsentStatus::CONSENTED);
        // Counted without running the event loop: a choice in a box is reported directly, unlike
        // typed text.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(criteria_of(changed, 0).consent_status, ConsentStatus::CONSENTED);
        filter.tag_box()->setCurrentIndex(1);
        QCOMPARE(criteria_of(changed, 1).tags, QStringList{"donor"});
        // Sorting alpha in moves donor from index 1 to index 2, so the choice has to be restored
        // by its text and not by its position.
        filter.set_available_tags({"donor", "alpha"}); // refilling reports nothing and keeps the filter
        QCOMPARE(changed.count(), 2);
        QCOMPARE(filter.get_tags(), QStringList{"donor"});
        filter.search_input()->setText("pending");

        // Separate spies cannot tell which signal came first, so both signals append to one list.
        QList<QString> order;
        connect(&filter, &SubscriberFilterWidget::filters_cleared, this, [&] { order << "cleared"; });
        connect(&filter, &SubscriberFilterWidget::filter_changed, this, [&] { order << "changed"; });
        filter.clear_button()->click();
        // One entry of each kind: emptying three controls does not send three change reports.
        QCOMPARE(order, (QList<QString>{"cleared", "changed"}));
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(criteria_of(changed, changed.count() - 1), FilterCriteria());
        QCOMPARE(filter.search_input()->text(), QString());
        QCOMPARE(filter.status_box()->currentIndex(), 0);
        QCOMPARE(filter.tag_box()->currentIndex(), 0);
        QVERIFY(!filter.clear_button()->isEnabled());
        QTest::qWait(400); // the search typed before the clear is not reported afterwards
        QCOMPARE(order.size(), 2);
        // Looking up a missing key in a const map gives an invalid QVariant, whose text is empty,
        // so a renamed key fails the comparisons below.
        const QVariantMap dict = FilterCriteria().to_dict();
        QCOMPARE(dict["consent_status"].toString(), QStringLiteral("all"));
        QCOMPARE(dict["tag_logic"].toString(), QStringLiteral("OR"));
    }

    void toolbar_selection_and_requests() {
        BulkOperationsToolbar bar;
        QSignalSpy requested(&bar, &BulkOperationsToolbar::bulk_operation_requested);
        // Reads the buttons at each call, so the same helper serves before and after the selection
        // changes.
        const auto enabled = [&] {
            return QList<bool>{bar.tags_button()->isEnabled(), bar.unsubscribe_button()->isEnabled(),
                               bar.delete_button()->isEnabled()};
        };
        QCOMPARE(bar.count_label()->text(), QStringLiteral("0 selected"));
        QCOMPARE(enabled(), (QList<bool>{false, false, false}));
        bar.add_to_selection(7);
        // Adding an id that is already selected changes nothing: the list stays {7} and the label
        // says 1.
        bar.add_to_selection(7);
        QCOMPARE(bar.selected_ids(), QList<qint64>{7});
        QCOMPARE(bar.count_label()->text(), QStringLiteral("1 selected"));
        QCOMPARE(enabled(), (QList<bool>{true, true, true}));
        bar.remove_from_selection(7);
        QCOMPARE(bar.count_label()->text(), QStringLiteral("0 selected"));
        QCOMPARE(enabled(), (QList<bool>{false, false, false}));
        // click() does nothing on a disabled button, so no request can start from an empty
        // selection.
        bar.delete_button()->click();
        QCOMPARE(requested.count(), 0);

        // More than a thousand ids, so that the label has to group its digits (1,250) while the
        // log lines print the plain 1250.
        QList<qint64> ids;
        for (qint64 i = 1; i <= 1250; ++i)
            ids << i;
        bar.set_selection(ids, SelectionMode::FILTERED);
        QCOMPARE(bar.count_label()->text(), QStringLiteral("1,250 selected"));
        test::LogCapture logs;
        bar.add_tags_action()->trigger();
        bar.remove_tags_action()->trigger();
        bar.unsubscribe_button()->click();
        bar.delete_button()->click();
        QCOMPARE(requested.count(), 4);
        // Same order as the four triggers above, since emission i is compared with operations[i].
        const QList<BulkOperationType> operations{BulkOperationType::ADD_TAGS, BulkOperationType::REMOVE_TAGS,
                                                  BulkOperationType::UNSUBSCRIBE, BulkOperationType::DELETE};
        for (int i = 0; i < 4; ++i) {
            const auto request = requested.at(i).front().value<BulkOperationRequest>();
            QCOMPARE(request.operation, operations[i]);
            QCOMPARE(request.selection_mode, SelectionMode::FILTERED);
            QCOMPARE(request.total_count, 1250);
            QCOMPARE(request.subscriber_ids.size(), 1250);
            // No tags are set even for the two tag operations; the toolbar only says what is asked
            // for and on whom.
            QVERIFY(!request.tags);
        }
        for (const char* line :
             {"Add tags requested for 1250 subscribers", "Remove tags requested for 1250 subscribers",
              "Unsubscribe requested for 1250 subscribers", "Delete requested for 1250 subscribers"})
            QVERIFY2(logs.contains(line), line);
        bar.clear_selection();
        QCOMPARE(bar.selection_mode(), SelectionMode::NONE);
        QVERIFY(!bar.has_selection());
    }

    void toolbar_drop_down_requests_and_resets() {
        BulkOperationsToolbar bar;
        QSignalSpy page(&bar, &BulkOperationsToolbar::select_all_page_requested);
        QSignalSpy filtered(&bar, &BulkOperationsToolbar::select_all_filtered_requested);
        QSignalSpy clear(&bar, &BulkOperationsToolbar::clear_selection_requested);
        // Index 1 asks for the page, 2 for the filter's matches and 3 for clearing, so 1, 2, 3, 1
        // gives counts of 2, 1 and 1. The box falls back to index 0 after each choice; otherwise
        // picking the same entry twice running would not change the index.
        for (int index : {1, 2, 3, 1}) {
            bar.select_box()->setCurrentIndex(index);
            QCOMPARE(bar.select_box()->currentIndex(), 0);
        }
        QCOMPARE(page.count(), 2);
        QCOMPARE(filtered.count(), 1);
        QCOMPARE(clear.count(), 1);
    }

    void progress_dialog_texts() {
        BulkProgressDialog dialog("Deleting", 10);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Bulk Deleting"));
        QCOMPARE(dialog.labelText(), QStringLiteral("Deleting..."));
        QCOMPARE(dialog.maximum(), 10);
        // In milliseconds: QProgressDialog stays hidden for work it expects to finish sooner than
        // this.
        QCOMPARE(dialog.minimumDuration(), 500);
        dialog.update_progress(3, "a@example.org");
        QCOMPARE(dialog.labelText(), QStringLiteral("Deleting...\na@example.org"));
        QCOMPARE(dialog.value(), 3);
        QCOMPARE(dialog.processed_count(), 3);
        dialog.update_progress(10);
        // The count is kept apart from value(): at 10 of 10 the bar resets itself to -1, and code
        // reading value() for a summary would lose the 10.
        QCOMPARE(dialog.processed_count(), 10);
        QCOMPARE(dialog.value(), -1); // reset on reaching the total
    }
};

// The class has Q_OBJECT in a .cpp file, so its generated .moc has to be included after the class
// for the test to link.
QTEST_MAIN(TestFilterAndBulkWidgets)
#include "test_filter_and_bulk_widgets.moc"
