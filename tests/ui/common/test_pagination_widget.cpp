/*
 * Checks the page arithmetic, controls and signals of PaginationWidget. Pages count from 0 in the
 * interface and in the signals but from 1 in the page box, so index 2 is shown as 3. Setting
 * totals, pages or sizes from code updates the display without signals in these tests, while
 * buttons, keys, a typed page number and the size box do send them. The tests set the widget up
 * first, then reach its inner controls through Controls and compare what the user would see.
 */
#include "support/LogCapture.h"
#include "ui/common/PaginationWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

using namespace brevlon;

namespace {

// The widget's controls, found by their visible texts.
struct Controls {
    // Labels are recognised by the text they show at this moment, but the stored pointers stay
    // valid when the text changes later. The widget must outlive this object, which owns nothing.
    explicit Controls(PaginationWidget& widget) {
        for (QPushButton* button : widget.findChildren<QPushButton*>())
            buttons.insert(button->text(), button);
        for (QLabel* label : widget.findChildren<QLabel*>()) {
            // The trailing space matters: it ties the match to texts such as "of 3", where the
            // page count follows.
            if (label->text().startsWith("of "))
                of_label = label;
            else if (label->text().endsWith("records") || label->text().startsWith("Showing"))
                record_label = label;
        }
        page_box = widget.findChild<QSpinBox*>();
        size_box = widget.findChild<QComboBox*>();
    }
    QMap<QString, QPushButton*> buttons;
    QLabel* of_label = nullptr;
    QLabel* record_label = nullptr;
    QSpinBox* page_box = nullptr;
    QComboBox* size_box = nullptr;

    // Sums up the button states in one string, in a fixed order. The first of several pages gives
    // "> >|", a middle page gives all four, and a single page gives an empty string.
    QString enabled_buttons() const {
        QStringList on;
        for (const char* text : {"|<", "<", ">", ">|"})
            if (buttons.value(text)->isEnabled())
                on << text;
        return on.join(' ');
    }
};

} // namespace

class TestPaginationWidget : public QObject {
    Q_OBJECT

  private slots:
    void layout_and_empty_state() {
        PaginationWidget widget;
        Controls c(widget);
        QCOMPARE(c.buttons.size(), 4);
        QCOMPARE(c.buttons.value("|<")->toolTip(), QStringLiteral("First page (Ctrl+Home)"));
        QCOMPARE(c.buttons.value("<")->toolTip(), QStringLiteral("Previous page (Page Up)"));
        QCOMPARE(c.buttons.value(">")->toolTip(), QStringLiteral("Next page (Page Down)"));
        QCOMPARE(c.buttons.value(">|")->toolTip(), QStringLiteral("Last page (Ctrl+End)"));
        QCOMPARE(c.record_label->text(), QStringLiteral("0 records"));
        QCOMPARE(c.of_label->text(), QStringLiteral("of 1"));
        // An empty list joins to an empty string, and QString treats null and empty as equal, so
        // this means that no button is enabled.
        QCOMPARE(c.enabled_buttons(), QString());
        // With no records there is still one page, so "of 1" makes sense and the page box keeps a
        // valid value.
        QCOMPARE(widget.total_pages(), 1);
        QCOMPARE(widget.start_record(), 0);
        QCOMPARE(widget.end_record(), 0);
        QCOMPARE(c.size_box->currentText(), QStringLiteral("50"));
        QStringList sizes;
        for (int i = 0; i < c.size_box->count(); ++i)
            sizes << c.size_box->itemText(i);
        QCOMPARE(sizes, QStringList({"25", "50", "100", "200"}));
    }

    void initial_size_not_offered_takes_first() {
        // 75 is not among the offered sizes, so the first one, 10, is used. Both the reported size
        // and the size box have to agree on it.
        PaginationWidget widget(nullptr, 75, {10, 20});
        QCOMPARE(widget.page_size(), 10);
        QCOMPARE(Controls(widget).size_box->currentText(), QStringLiteral("10"));
    }

    void paging_arithmetic_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("page_size");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("enabled");
        // 101 records at 50 per page need 3 pages. Index 2 starts at record 2 * 50 + 1 = 101, and
        // the end is cut from 150 to the total of 101.
        QTest::newRow("last of 101") << 101 << 50 << 2 << 3 << "Showing 101-101 of 101"
                                     << "|< <";
        QTest::newRow("first of 101") << 101 << 50 << 0 << 3 << "Showing 1-50 of 101"
                                      << "> >|";
        QTest::newRow("middle") << 101 << 50 << 1 << 3 << "Showing 51-100 of 101"
                                << "|< < > >|";
        // 100 records fill exactly 2 pages of 50, so there must be no empty third page.
        QTest::newRow("exact fit") << 100 << 50 << 1 << 2 << "Showing 51-100 of 100"
                                   << "|< <";
        QTest::newRow("single page") << 7 << 25 << 0 << 1 << "Showing 1-7 of 7"
                                     << "";
        // Index 5000 at 200 per page starts at 5000 * 200 + 1 = 1,000,001. The page count is
        // 1,234,567 / 200 rounded up, which is 6173.
        QTest::newRow("thousands") << 1234567 << 200 << 5000 << 6173 << "Showing 1,000,001-1,000,200 of 1,234,567"
                                   << "|< < > >|";
        // Only indexes 0 and 1 exist here, so 9 is brought down to 1. In the next row -3 is
        // brought up to 0.
        QTest::newRow("page clamps") << 30 << 25 << 9 << 2 << "Showing 26-30 of 30"
                                     << "|< <";
        QTest::newRow("negative page") << 30 << 25 << -3 << 2 << "Showing 1-25 of 30"
                                       << "> >|";
    }
    void paging_arithmetic() {
        QFETCH(int, total);
        QFETCH(int, page_size);
        QFETCH(int, page);
        QFETCH(int, pages);
        QFETCH(QString, label);
        QFETCH(QString, enabled);
        // The rows must use one of the default sizes, 25, 50, 100 or 200; another value would be
        // replaced and the expected numbers would no longer fit.
        PaginationWidget widget(nullptr, page_size);
        QSignalSpy changed(&widget, &PaginationWidget::page_changed);
        // The total has to come first. The page is limited to what the total allows, and an empty
        // widget has no page beyond index 0.
        widget.set_total_records(total);
        widget.set_current_page(page);
        Controls c(widget);
        QCOMPARE(widget.total_pages(), pages);
        QCOMPARE(c.record_label->text(), label);
        QCOMPARE(c.of_label->text(), QStringLiteral("of %1").arg(pages));
        QCOMPARE(c.page_box->maximum(), pages);
        QCOMPARE(c.page_box->value(), widget.current_page() + 1);
        QCOMPARE(c.enabled_buttons(), enabled);
        QCOMPARE(changed.count(), 0);
    }

    void shrinking_total_moves_to_last_page() {
        PaginationWidget widget(nullptr, 25);
        widget.set_total_records(100);
        // 100 records at 25 give 4 pages, so index 2 is valid at first. With 30 records 2 pages
        // remain, and the widget moves back to index 1.
        widget.set_current_page(2);
        widget.set_total_records(30);
        QCOMPARE(widget.current_page(), 1);
        // A negative total is treated as 0, which brings back the empty state.
        widget.set_total_records(-5);
        QCOMPARE(widget.total_records(), 0);
        QCOMPARE(widget.current_page(), 0);
        QCOMPARE(Controls(widget).record_label->text(), QStringLiteral("0 records"));
    }

    void buttons_navigate_and_emit() {
        PaginationWidget widget(nullptr, 25);
        widget.set_total_records(100);
        QSignalSpy changed(&widget, &PaginationWidget::page_changed);
        Controls c(widget);
        // With 4 pages the clicks lead from index 0 to 3, then to 2, then to 0, then to 1.
        c.buttons.value(">|")->click();
        c.buttons.value("<")->click();
        c.buttons.value("|<")->click();
        c.buttons.value(">")->click();
        QCOMPARE(changed.count(), 4);
        QList<int> pages;
        for (const QList<QVariant>& args : changed) {
            pages << args.at(0).toInt();
            // Each signal carries the page size as well, so a listener can load records without
            // asking the widget.
            QCOMPARE(args.at(1).toInt(), 25);
        }
        QCOMPARE(pages, QList<int>({3, 2, 0, 1}));
    }

    void typed_page_number_moves_when_valid() {
        PaginationWidget widget(nullptr, 25);
        widget.set_total_records(100);
        widget.show();
        QSignalSpy changed(&widget, &PaginationWidget::page_changed);
        Controls c(widget);
        c.page_box->setFocus();
        // Selects the old number so that the typed digit replaces it instead of being added to it.
        c.page_box->selectAll();
        QTest::keyClicks(c.page_box, "3");
        QCOMPARE(changed.count(), 0); // nothing until the entry is finished
        QTest::keyClick(c.page_box, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        // The user typed 3, which is index 2.
        QCOMPARE(widget.current_page(), 2);
        // The same page again is not a move.
        QTest::keyClick(c.page_box, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
    }

    void keys_act_as_buttons_data() {
        QTest::addColumn<bool>("focus_page_box");
        QTest::newRow("focus on a button") << false;
        QTest::newRow("focus in the page box") << true;
    }
    void keys_act_as_buttons() {
        QFETCH(bool, focus_page_box);
        QWidget window;
        // The window owns the pager and deletes it. Placing it inside a parent checks the keys as
        // they work when the pager is part of a larger window.
        auto* widget = new PaginationWidget(&window, 25);
        widget->set_total_records(100);
        window.show();
        window.activateWindow();
        // Widgets receive keyboard focus only in an active window, so the keys must wait for this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Controls c(*widget);
        // The page box is the harder case, since a QSpinBox has its own use for Page Up and Page
        // Down. The cast is needed because the two branches have unrelated pointer types.
        QWidget* target = focus_page_box ? static_cast<QWidget*>(c.page_box) : c.buttons.value(">|");
        target->setFocus();
        QSignalSpy changed(widget, &PaginationWidget::page_changed);
        QTest::keyClick(target, Qt::Key_PageDown);
        QCOMPARE(widget->current_page(), 1);
        QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(widget->current_page(), 3);
        // In the button row the target is ">|", which is disabled on the last page, and Page Up
        // must work even then.
        QTest::keyClick(target, Qt::Key_PageUp);
        QCOMPARE(widget->current_page(), 2);
        QTest::keyClick(target, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(widget->current_page(), 0);
        QCOMPARE(changed.count(), 4);
    }

    void choosing_page_size_resets_to_first_page() {
        PaginationWidget widget(nullptr, 25);
        widget.set_total_records(1000);
        widget.set_current_page(3);
        // Both signals write into one list because two separate spies could not show which signal
        // came first.
        QList<QString> order;
        connect(&widget, &PaginationWidget::page_size_changed, this,
                [&](int size) { order << QStringLiteral("size %1").arg(size); });
        connect(&widget, &PaginationWidget::page_changed, this,
                [&](int page, int size) { order << QStringLiteral("page %1 %2").arg(page).arg(size); });
        // Index 2 in the size box is 100. Choosing it through the box counts as a user action, so
        // it sends signals, unlike set_page_size().
        Controls(widget).size_box->setCurrentIndex(2);
        // The size is announced before the page, and the page signal already carries the new size.
        QCOMPARE(order, QList<QString>({"size 100", "page 0 100"}));
        QCOMPARE(widget.current_page(), 0);
        QCOMPARE(widget.page_size(), 100);
        QCOMPARE(Controls(widget).record_label->text(), QStringLiteral("Showing 1-100 of 1,000"));
    }

    void set_page_size_is_silent_and_checks_the_size() {
        PaginationWidget widget(nullptr, 25);
        widget.set_total_records(1000);
        widget.set_current_page(5);
        QSignalSpy changed(&widget, &PaginationWidget::page_changed);
        QSignalSpy size_changed(&widget, &PaginationWidget::page_size_changed);
        widget.set_page_size(200);
        QCOMPARE(widget.page_size(), 200);
        QCOMPARE(widget.current_page(), 0);
        QCOMPARE(Controls(widget).size_box->currentText(), QStringLiteral("200"));

        test::LogCapture log;
        // 33 is not offered, so the widget falls back to 25 and does not keep the 200 set before.
        widget.set_page_size(33);
        QCOMPARE(widget.page_size(), 25);
        QVERIFY(log.contains("WARNING - Invalid page size 33, using default"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(size_changed.count(), 0);
    }

    void reset_clears_everything() {
        PaginationWidget widget;
        widget.set_total_records(500);
        // 500 records at the default size of 50 give 10 pages, so index 4 is a real position that
        // reset() has to undo.
        widget.set_current_page(4);
        widget.reset();
        QCOMPARE(widget.current_page(), 0);
        QCOMPARE(widget.total_records(), 0);
        QCOMPARE(Controls(widget).record_label->text(), QStringLiteral("0 records"));
    }
};

QTEST_MAIN(TestPaginationWidget)
#include "test_pagination_widget.moc"
