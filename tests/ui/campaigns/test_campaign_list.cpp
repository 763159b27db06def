/*
 * Exercises the campaign list at two levels: the table model alone, fed rows built in memory, and
 * the whole view, fed rows stored in a temporary database. Both kinds of row come from the same
 * small seed structure, whose day offsets are counted from one fixed moment, so that expected
 * orders and dates do not move with the clock. View tests seed and commit first and construct the
 * view afterwards, because its constructor loads the rows. They then work through the widgets or
 * public methods and check the resulting rows, labels, enabled buttons, signals and stored
 * campaigns.
 */
#include "models/ValidationError.h"
#include "repositories/CampaignRepository.h"
#include "services/SettingsManager.h"
#include "services/segmentation/SegmentService.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/ModalAnswers.h"
#include "ui/campaigns/CampaignListView.h"
#include "ui/campaigns/CampaignStatusStyle.h"
#include "ui/campaigns/CampaignTableModel.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/DateTimeText.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

using namespace brevlon;

namespace {

// Seeding shape of one campaign.
struct Row {
    // Having a constructor means the struct is not an aggregate, so the day offsets below are
    // assigned after construction. The defaults give a draft with a short subject.
    explicit Row(QString name_, QString subject_ = QStringLiteral("Hello"), QString status_ = QStringLiteral("draft"))
        : name(std::move(name_)), subject(std::move(subject_)), status(std::move(status_)) {}
    QString name;
    QString subject;
    QString status;
    // Days before the fixture's base time; 0 means the base time itself, and a larger number means
    // an older campaign.
    int created_days_ago = 0;
    // Left empty, the campaign has no sent time at all, which is different from 0, meaning sent at
    // the base time.
    std::optional<int> sent_days_ago;
    std::optional<int> scheduled_in_days;
};

// Reduces a label's rich text to a single line: the document drops the markup, and simplified()
// turns line breaks and runs of spaces into single spaces, so a test can compare wording without
// depending on layout.
QString plain(const QString& rich) {
    QTextDocument document;
    document.setHtml(rich);
    return document.toPlainText().simplified();
}

// Reads the names in the model's present row order, so comparing the result with a list checks the
// sort order and the row count together.
QStringList names_in_order(const CampaignTableModel& model) {
    QStringList names;
    for (const CampaignData& row : model.campaigns())
        names << row.name;
    return names;
}

} // namespace

// Each test function, and each data row of one, runs between init() and cleanup() and so has a
// database of its own. Views are locals of the test functions, so they are gone before cleanup()
// destroys the database whose session they were given.
class TestCampaignList : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    // A fixed UTC time. Offsets from it give the same order on any day, and tests that check
    // displayed text convert it to local time themselves.
    QDateTime base_ = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

    // Stores one campaign and commits it. The id is read from the object after create(), which
    // must have filled it in, since the optional is dereferenced without a check.
    qint64 add(const Row& row) {
        CampaignRepository repo(db_->session());
        Campaign campaign(row.name, row.subject, QStringLiteral("<p>Body</p>"));
        campaign.set_status(row.status);
        campaign.set_created_at(base_.addDays(-row.created_days_ago));
        if (row.sent_days_ago)
            campaign.set_sent_at(base_.addDays(-*row.sent_days_ago));
        if (row.scheduled_in_days)
            campaign.set_scheduled_for(base_.addDays(*row.scheduled_in_days));
        repo.create(campaign);
        db_->session().commit();
        return *campaign.id();
    }

    // Builds the same campaign as add() would, but as a plain model row with no database behind
    // it. The id is not set, so tests that need one have to go through add().
    CampaignData data(const Row& row) {
        CampaignData out;
        out.name = row.name;
        out.subject = row.subject;
        out.status = row.status;
        out.created_at = base_.addDays(-row.created_days_ago);
        if (row.sent_days_ago)
            out.sent_at = base_.addDays(-*row.sent_days_ago);
        if (row.scheduled_in_days)
            out.scheduled_for = base_.addDays(*row.scheduled_in_days);
        return out;
    }

    // Finds the row by id instead of assuming a position, since the view decides the order. QFAIL
    // marks the test as failed but returns from this helper alone, so the calling test carries on
    // with nothing newly selected.
    void select_campaign(CampaignListView& view, qint64 id) {
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            if (view.model()->get_campaign_id(row) == id) {
                view.table()->selectRow(row);
                return;
            }
        }
        QFAIL("campaign not listed");
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    // Runs before each test function and each data row. Clearing the settings keeps an
    // organization name set by one test from showing up in the subjects of the next.
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
    }
    void cleanup() { db_.reset(); }

    // The tooltip column holds just the beginning of the text. For scheduled and sent campaigns a
    // date follows, so the expected value stops after the first two digits of the year.
    void status_cells_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("tooltip_start");
        QTest::newRow("draft") << "draft"
                               << "Draft"
                               << "#95a5a6"
                               << "This campaign is a draft and has not been sent";
        QTest::newRow("scheduled") << "scheduled"
                                   << "Scheduled"
                                   << "#3498db"
                                   << "Scheduled to send on 20";
        QTest::newRow("sending") << "sending"
                                 << "Sending..."
                                 << "#f39c12"
                                 << "This campaign is currently being sent";
        QTest::newRow("sent") << "sent"
                              << "Sent"
                              << "#27ae60"
                              << "Sent on 20";
        QTest::newRow("failed") << "failed"
                                << "Failed"
                                << "#e74c3c"
                                << "This campaign failed to send";
        // A status the style does not know is shown as stored, in black. The empty tooltip start
        // means that no tooltip is expected at all, not that any tooltip will do.
        QTest::newRow("unknown") << "archived"
                                 << "archived"
                                 << "#000000"
                                 << "";
    }
    void status_cells() {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QString, color);
        QFETCH(QString, tooltip_start);
        Row row{QStringLiteral("A")};
        row.status = status;
        // Both dates are set whatever the status is. The scheduled and sent tooltips need them,
        // and the other rows show that a date alone does not change the tooltip.
        row.sent_days_ago = 1;
        row.scheduled_in_days = 1;
        CampaignTableModel model;
        model.set_campaigns({data(row)});
        const QModelIndex cell = model.index(0, int(CampaignColumn::STATUS));
        QCOMPARE(model.data(cell).toString(), text);
        // The style's own colour is compared exactly here, while the colour the model hands to the
        // cell may be a lighter or darker shade of it and is checked separately below.
        QCOMPARE(CampaignStatusStyle::color(status), color);
        // Shown in that hue, in a shade that reads on both kinds of row of
        // either theme (several of the colours are too pale for white).
        for (ThemeMode theme : {ThemeMode::LIGHT, ThemeMode::DARK}) {
            // Applying a theme changes the application palette, so the cell colour and the
            // background are both read again after this call. Two themes with two row backgrounds
            // give four combinations for each status.
            get_theme_manager().apply_theme(theme);
            const QColor shown = model.data(cell, Qt::ForegroundRole).value<QColor>();
            // Black has no hue, and Qt reports -1 for it, so the unknown status skips this
            // comparison. For the others a difference of up to 3 degrees is allowed, because
            // changing the lightness and rounding to 8 bits per channel can shift the hue
            // slightly.
            if (QColor(color).hslSaturation() > 0)
                QVERIFY2(qAbs(shown.hslHue() - QColor(color).hslHue()) <= 3, qPrintable(shown.name()));
            for (QPalette::ColorRole row : {QPalette::Base, QPalette::AlternateBase}) {
                const QColor behind = QApplication::palette().color(row);
                QVERIFY2(contrast_ratio(shown, behind) >= 4.5,
                         qPrintable(QStringLiteral("%1 on %2").arg(shown.name(), behind.name())));
            }
        }
        // The theme belongs to the whole application and not to this test, so it is put back to
        // light before the remaining checks.
        get_theme_manager().apply_theme(ThemeMode::LIGHT);
        const QString tooltip = model.data(cell, Qt::ToolTipRole).toString();
        // The empty case needs its own branch: startsWith() with an empty string is true for any
        // text, so an unwanted tooltip would go unnoticed.
        QVERIFY2(tooltip_start.isEmpty() ? tooltip.isEmpty() : tooltip.startsWith(tooltip_start), qPrintable(tooltip));
        // Only the status cell is coloured.
        QVERIFY(!model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
    }

    // The two rows sit on either side of the limit. A subject of 50 characters stays whole; one of
    // 51 becomes 47 characters plus three dots, which is 50 again, so the size alone cannot tell
    // the cases apart.
    void subject_and_time_cells_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shown");
        QTest::newRow("50 shown whole") << 50 << 50;
        QTest::newRow("51 cut to 47 and dots") << 51 << 50;
    }
    void subject_and_time_cells() {
        QFETCH(int, length);
        QFETCH(int, shown);
        Row row{QStringLiteral("A")};
        row.subject = QString(length, QLatin1Char('s'));
        CampaignTableModel model;
        model.set_campaigns({data(row)});
        const QString cell = model.data(model.index(0, int(CampaignColumn::SUBJECT))).toString();
        QCOMPARE(cell.size(), shown);
        // Tells a shortened subject from a whole one. The seed text is made of the letter s, so
        // the dots can come from the shortening alone.
        QCOMPARE(cell.endsWith(QStringLiteral("...")), length > 50);
        // The tooltip keeps the full subject, all 51 characters in the second row, so shortening
        // the cell loses nothing for the user.
        QCOMPARE(model.data(model.index(0, int(CampaignColumn::SUBJECT)), Qt::ToolTipRole).toString(), row.subject);

        const QString created = model.data(model.index(0, int(CampaignColumn::CREATED))).toString();
        // The row was created at the base time, and the cell shows it in the machine's time zone.
        // Noon UTC reads 14:00 where local time is two hours ahead, so the expected text is
        // converted in the same way.
        QCOMPARE(created, base_.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // Neither optional date was set for this row, and a missing date is shown as a dash
        // instead of an empty cell.
        QCOMPARE(model.data(model.index(0, int(CampaignColumn::SCHEDULED))).toString(), QStringLiteral("—"));
        QCOMPARE(model.data(model.index(0, int(CampaignColumn::SENT))).toString(), QStringLiteral("—"));
    }

    void model_shape() {
        CampaignTableModel model;
        model.set_campaigns({data(Row(QStringLiteral("A")))});
        QCOMPARE(model.columnCount(), 6);
        // A table has no child rows. Qt asks for the row count below a cell as well, and the
        // answer there has to be 0.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Scheduled For"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // With a single row, index 1 is just past the end and -1 just before the start. Both
        // lookups answer with an empty result instead of reading outside the list.
        QVERIFY(!model.get_campaign(1));
        QVERIFY(!model.get_campaign_id(-1));
    }

    // A column of -1 means that sort() is not called, which leaves the order the model sets up by
    // itself. The order column is then ignored.
    void sorting_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // The rows were created 1, 2, 3 and 4 days before the base time, in the order beta, Alpha,
        // gamma, delta.
        QTest::newRow("initial: created, newest first") << -1 << -1 << QStringList{"beta", "Alpha", "gamma", "delta"};
        QTest::newRow("name ignores case")
            << int(CampaignColumn::NAME) << int(Qt::AscendingOrder) << QStringList{"Alpha", "beta", "delta", "gamma"};
        // The stored words are compared as text: draft (gamma), failed (delta), scheduled (Alpha),
        // sending (beta).
        QTest::newRow("status by stored value")
            << int(CampaignColumn::STATUS) << int(Qt::AscendingOrder) << QStringList{"gamma", "delta", "Alpha", "beta"};
        // Ties keep the order they had (newest created first).
        QTest::newRow("sent ascending: unsent first, stable")
            << int(CampaignColumn::SENT) << int(Qt::AscendingOrder) << QStringList{"beta", "Alpha", "delta", "gamma"};
        // Descending order is not the ascending list reversed. Gamma, sent 1 day ago, comes before
        // delta, sent 5 days ago, but the unsent pair stays beta, Alpha because equal rows keep
        // their earlier order.
        QTest::newRow("sent descending: unsent last")
            << int(CampaignColumn::SENT) << int(Qt::DescendingOrder) << QStringList{"gamma", "delta", "beta", "Alpha"};
    }
    void sorting() {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        Row alpha{QStringLiteral("Alpha")};
        alpha.status = QStringLiteral("scheduled");
        alpha.created_days_ago = 2;
        Row beta{QStringLiteral("beta")};
        beta.status = QStringLiteral("sending");
        beta.created_days_ago = 1;
        Row gamma{QStringLiteral("gamma")};
        gamma.status = QStringLiteral("draft");
        gamma.created_days_ago = 3;
        gamma.sent_days_ago = 1;
        Row delta{QStringLiteral("delta")};
        delta.status = QStringLiteral("failed");
        delta.created_days_ago = 4;
        delta.sent_days_ago = 5;
        CampaignTableModel model;
        // Handed over in an order that is not newest first, so the case without a sort() call
        // passes only if the model arranges the rows itself.
        model.set_campaigns({data(alpha), data(beta), data(delta), data(gamma)});
        if (column >= 0)
            model.sort(column, Qt::SortOrder(order));
        QCOMPARE(names_in_order(model), expected);
    }

    // The list shows subjects with the organization name filled in, while the search looks at the
    // subject as stored. This test holds the two apart by searching for text that exists in just
    // one of them.
    void loading_fills_organization_and_searches_stored_subject() {
        get_settings_manager().set_organization_name(QStringLiteral("Riverside Shelter"));
        add(Row{QStringLiteral("Spring"), QStringLiteral("{{organization_name}} news for {{first_name}}")});
        add(Row{QStringLiteral("Autumn"), QStringLiteral("Plain subject")});
        CampaignListView view(db_->session());
        QCOMPARE(view.model()->rowCount(), 2);
        QStringList subjects;
        for (const CampaignData& row : view.model()->campaigns())
            subjects << row.subject;
        // The organization token is replaced for display, but the recipient token stays as
        // written, because a list row has no recipient to take a first name from.
        QVERIFY(subjects.contains(QStringLiteral("Riverside Shelter news for {{first_name}}")));

        // The spaces around the word are trimmed, as the message shows. Nothing matches, although
        // the word is visible in the list, because the stored subject still holds the token.
        view.search_field()->setText(QStringLiteral("  riverside "));
        QCOMPARE(view.model()->rowCount(), 0);
        QCOMPARE(view.empty_label()->text(), QStringLiteral("No campaigns matching 'riverside' found."));
        // Matches the token text inside the stored subject of Spring, whatever the case of the
        // letters. Autumn has no such token, so one row is left.
        view.search_field()->setText(QStringLiteral("ORGANIZATION"));
        QCOMPARE(view.model()->rowCount(), 1);
        // Matches the campaign's name this time; its subject does not contain the word.
        view.search_field()->setText(QStringLiteral("autumn"));
        QCOMPARE(view.model()->get_campaign(0)->name, QStringLiteral("Autumn"));

        get_settings_manager().set_organization_name(QString());
        // Clearing the field changes its text and so reloads the list, and the reload picks up the
        // emptied setting. With no organization name, the placeholder name is filled in instead.
        view.search_field()->clear();
        subjects.clear();
        for (const CampaignData& row : view.model()->campaigns())
            subjects << row.subject;
        QVERIFY(subjects.contains(QStringLiteral("Your Organization news for {{first_name}}")));
    }

    void names_show_whole_beside_the_date_columns() {
        Row sent(QStringLiteral("Volunteer Drive December"), QStringLiteral("Join us"), QStringLiteral("sent"));
        sent.sent_days_ago = 1;
        add(sent);
        add(Row(QStringLiteral("Spring appeal")));
        // Longer than any page has room for: it is the one name that is cut.
        add(Row(QString(120, QLatin1Char('x'))));
        CampaignListView view(db_->session());
        view.resize(1030, 600); // the page of a 1280 pixel window
        view.show();
        // Column widths are settled against the real viewport, so the measurements have to wait
        // until the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTableView* table = view.table();
        const int name = int(CampaignColumn::NAME);
        const QFontMetrics metrics = table->fontMetrics();
        // The column must be strictly wider than the bare text, since a cell also needs room for
        // its margins.
        for (const QString& text : {QStringLiteral("Volunteer Drive December"), QStringLiteral("Spring appeal")})
            QVERIFY2(table->columnWidth(name) > metrics.horizontalAdvance(text), qPrintable(text));
        // The name of 120 characters must not push the other columns away: the name column stays
        // below half of the visible width, and that name is cut.
        QVERIFY(table->columnWidth(name) < table->viewport()->width() / 2);
        QVERIFY(table->columnWidth(int(CampaignColumn::SUBJECT)) >
                metrics.horizontalAdvance(QStringLiteral("Join us")));
        // What does not fit scrolls instead of being cut at the edge.
        int total = 0;
        for (int column = 0; column < table->model()->columnCount(); ++column)
            total += table->columnWidth(column);
        // Either the columns fit into the viewport, or the scroll bar has a range, which means the
        // part beyond the edge can be reached.
        QVERIFY(total <= table->viewport()->width() || table->horizontalScrollBar()->maximum() > 0);
        // Every column, the last one too, as wide as its values.
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            const QString value = table->model()->index(0, column).data().toString();
            // Measures the values of the first row. The name column is exempt because the very
            // long name is meant to be cut.
            QVERIFY2(table->columnWidth(column) >= metrics.horizontalAdvance(value) || column == name,
                     qPrintable(value));
        }
    }

    void filter_counts_and_empty_states() {
        add(Row{QStringLiteral("One")});
        add(Row{QStringLiteral("Two"), QStringLiteral("Hi"), QStringLiteral("sent")});
        add(Row{QStringLiteral("Three"), QStringLiteral("Hi"), QStringLiteral("sent")});
        CampaignListView view(db_->session());
        // One draft and two sent campaigns make the total of 3. The text is kept so that it can be
        // compared again once a filter and a search are active.
        const QString counts = plain(view.counts_label()->text());
        QCOMPARE(counts, QStringLiteral("Total: 3 Drafts: 1 Scheduled: 0 Sending: 0 Sent: 2 Failed: 0"));

        // The entry is picked by its visible text, so the test does not depend on the position of
        // the statuses in the box.
        view.status_filter()->setCurrentIndex(view.status_filter()->findText(QStringLiteral("Sent")));
        QCOMPARE(view.model()->rowCount(), 2);
        view.status_filter()->setCurrentIndex(view.status_filter()->findText(QStringLiteral("Failed")));
        QCOMPARE(view.model()->rowCount(), 0);
        // The view is never shown in this test, so isVisible() would be false for the table and
        // the label alike. isHidden() tells which of them was hidden explicitly.
        QVERIFY(view.table()->isHidden());
        QVERIFY(!view.empty_label()->isHidden());
        QCOMPARE(view.empty_label()->text(), QStringLiteral("No failed campaigns found."));
        // Counts ignore the filter and the search.
        view.search_field()->setText(QStringLiteral("nothing"));
        QCOMPARE(plain(view.counts_label()->text()), counts);

        // The hint to create a first campaign belongs to a list that is empty without any filter
        // or search, so it is checked on a second database with no campaigns.
        test::TestDatabase empty;
        CampaignListView fresh(empty.session());
        QCOMPARE(fresh.empty_label()->text(),
                 QStringLiteral("No campaigns found.\nClick 'New Campaign' to create one."));
    }

    // An empty string in the menu lists stands for a separator, whose text is empty. The head and
    // tail are common to all statuses, and the middle is what the status decides: a campaign being
    // sent has nothing there, which leaves 6 entries, while a draft has 8.
    void selection_rules_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("can_send");
        QTest::addColumn<QStringList>("menu");
        const QStringList head{"Edit Campaign", "Duplicate", ""};
        const QStringList tail{"Manage Schedules...", "", "Delete"};
        QTest::newRow("draft") << "draft" << true << head + QStringList{"Send Now", "Schedule..."} + tail;
        QTest::newRow("scheduled") << "scheduled" << true << head + QStringList{"Send Now", "Cancel Schedule"} + tail;
        QTest::newRow("failed") << "failed" << true << head + QStringList{"Retry Send", "Reset to Draft"} + tail;
        QTest::newRow("sending") << "sending" << false << head + tail;
        QTest::newRow("sent") << "sent" << false << head + QStringList{"View Report"} + tail;
    }
    void selection_rules() {
        QFETCH(QString, status);
        QFETCH(bool, can_send);
        QFETCH(QStringList, menu);
        Row row{QStringLiteral("Only")};
        row.status = status;
        const qint64 id = add(row);
        CampaignListView view(db_->session());
        view.show();
        QSignalSpy selected(&view, &CampaignListView::campaign_selected);
        // Nothing is selected right after loading, and the buttons that act on a campaign start
        // disabled.
        QVERIFY(!view.edit_button()->isEnabled());
        select_campaign(view, id);
        // Selecting a whole row must report one selection, not one for each of its cells.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(view.get_selected_campaign_id(), std::optional<qint64>(id));
        // A campaign being sent, perhaps by the scheduler, is neither edited nor deleted.
        const bool sending = status == QLatin1String("sending");
        QCOMPARE(view.edit_button()->isEnabled(), !sending);
        QCOMPARE(view.delete_button()->isEnabled(), !sending);
        QCOMPARE(view.send_button()->isEnabled(), can_send);
        // Narrower than the send button: a scheduled or failed campaign can be sent, but the
        // schedule button is for drafts alone.
        QCOMPARE(view.schedule_button()->isEnabled(), status == QLatin1String("draft"));

        // The pointer owns the menu and is declared after the view, so the menu is destroyed first
        // and never outlives the view it was built with.
        std::unique_ptr<QMenu> context(view.build_context_menu(*view.get_selected_campaign(), &view));
        QStringList texts;
        QSignalSpy schedule(&view, &CampaignListView::schedule_requested);
        QSignalSpy cancel(&view, &CampaignListView::cancel_schedule_requested);
        for (QAction* action : context->actions()) {
            texts << action->text();
            if (action->text() == QLatin1String("Edit Campaign") || action->text() == QLatin1String("Delete"))
                QCOMPARE(action->isEnabled(), !sending);
            // Just these two entries are triggered, and a menu holds at most one of them. The
            // signal counts below therefore show that the entry is wired to its own request and
            // not to the other.
            if (action->text() == QLatin1String("Schedule...") || action->text() == QLatin1String("Cancel Schedule"))
                action->trigger();
        }
        QCOMPARE(texts, menu);
        QCOMPARE(schedule.size(), status == QLatin1String("draft") ? 1 : 0);
        QCOMPARE(cancel.size(), status == QLatin1String("scheduled") ? 1 : 0);

        // A press on the empty part of the table clears the selection.
        view.resize(900, 600);
        // Five pixels above the bottom of the viewport lies well below the single row once the
        // view is 600 pixels high, so the press hits no cell.
        QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, {},
                          QPoint(10, view.table()->viewport()->height() - 5));
        QVERIFY(!view.get_selected_campaign_id());
        QVERIFY(!view.edit_button()->isEnabled());
        QVERIFY(!view.send_button()->isEnabled());
    }

    // Sorting keeps the selected campaign selected, and the buttons in step with it.
    void sorting_keeps_the_selection() {
        // A draft and a sent campaign are used because their send buttons differ. If the selection
        // slipped to the other row after a sort, the button state would give it away.
        const qint64 first = add(Row{QStringLiteral("Alpha")});
        Row sent{QStringLiteral("Zulu")};
        sent.status = QStringLiteral("sent");
        const qint64 last = add(sent);
        CampaignListView view(db_->session());
        view.show();
        select_campaign(view, last);
        QHeaderView* header = view.table()->horizontalHeader();
        // Zulu is in the second row when ascending and in the first when descending, so its row
        // changes between the passes while the selected id must stay the same.
        for (int pass = 0; pass < 2; ++pass) {
            header->setSortIndicator(int(CampaignColumn::NAME), pass == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
            QCOMPARE(view.get_selected_campaign_id(), std::optional<qint64>(last));
            QVERIFY(view.edit_button()->isEnabled());
            QVERIFY(!view.send_button()->isEnabled());
        }
        select_campaign(view, first);
        // The previous pass left the order descending, so this is a real change and moves Alpha
        // from the second row to the first.
        header->setSortIndicator(int(CampaignColumn::NAME), Qt::AscendingOrder);
        QCOMPARE(view.get_selected_campaign_id(), std::optional<qint64>(first));
        QVERIFY(view.send_button()->isEnabled());
    }

    // The view does not open an editor or send anything here; it emits a signal carrying the
    // campaign's id and leaves the work to whoever is connected.
    void requests_leave_as_signals() {
        const qint64 id = add(Row{QStringLiteral("Only")});
        CampaignListView view(db_->session());
        view.show();
        QSignalSpy create(&view, &CampaignListView::create_requested);
        QSignalSpy edit(&view, &CampaignListView::edit_requested);
        QSignalSpy send(&view, &CampaignListView::send_requested);
        view.new_button()->click();
        QCOMPARE(create.count(), 1);
        select_campaign(view, id);
        view.edit_button()->click();
        view.send_button()->click();
        const QPoint cell = view.table()->visualRect(view.model()->index(0, 0)).center();
        // The single click comes first because an item view checks that the last press was on the
        // same cell before it reports a double click.
        QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(view.table()->viewport(), Qt::LeftButton, {}, cell);
        // One request comes from the edit button and one from the double click. The send count of
        // 1 below shows that the double click edits and does not send.
        QCOMPARE(edit.count(), 2);
        QCOMPARE(edit.last().first().toLongLong(), id);
        QCOMPARE(send.count(), 1);
        QCOMPARE(send.first().first().toLongLong(), id);
    }

    // The source is given a value in each field under test, so that a field found empty in the
    // copy was really left out and was not empty to begin with.
    void duplicate_copies_the_mail_but_not_editor_state_or_segment() {
        CampaignRepository repo(db_->session());
        Campaign source(QStringLiteral("Gala"), QStringLiteral("Join us"), QStringLiteral("<p>Gala</p>"));
        source.set_from_email(QStringLiteral("events@example.org"));
        source.set_from_name(QStringLiteral("Events Team"));
        source.set_content_data(QStringLiteral("{\"template_name\": \"Event - Invitation\"}"));
        source.set_status(CampaignStatus::SENT);
        SegmentCreateRequest donors;
        donors.name = QStringLiteral("Donors");
        // The segment is created through the service, so the id refers to a stored segment.
        source.set_segment_id(SegmentService(db_->session()).create(donors).id());
        repo.create(source);
        db_->session().commit();

        CampaignListView view(db_->session());
        // Duplicating also refreshes the list, which is why the row count is 2 with no further
        // call. The copy is then read through the repository, so the checks cover what was stored
        // and not just what is displayed.
        view.duplicate_campaign(*source.id());
        QCOMPARE(view.model()->rowCount(), 2);
        const std::optional<Campaign> copy = repo.find_by_name(QStringLiteral("Gala (Copy)"));
        QVERIFY(copy);
        QCOMPARE(copy->subject(), source.subject());
        QCOMPARE(copy->body(), source.body());
        QCOMPARE(copy->from_email(), source.from_email());
        QCOMPARE(copy->from_name(), source.from_name());
        // The source was already sent, but the copy starts over as a draft.
        QCOMPARE(copy->status(), QStringLiteral("draft"));
        QVERIFY(copy->content_data().isEmpty());
        QVERIFY(!copy->segment_id());
    }

    void reset_and_delete() {
        Row failed{QStringLiteral("Broken")};
        failed.status = QStringLiteral("failed");
        const qint64 failed_id = add(failed);
        const qint64 keep_id = add(Row{QStringLiteral("Keep")});
        CampaignListView view(db_->session());
        QSignalSpy deleted(&view, &CampaignListView::delete_requested);

        view.reset_to_draft(failed_id);
        CampaignRepository repo(db_->session());
        QCOMPARE(repo.get_by_id(failed_id)->status(), QStringLiteral("draft"));
        // The reset campaign and Keep are now both drafts. The label shows it at once, so the
        // reset has refreshed the counts as well as the stored status.
        QCOMPARE(plain(view.counts_label()->text()).contains(QStringLiteral("Drafts: 2")), true);

        {
            // The answer object lives in its own block, so it is gone before the next one with a
            // different answer is created. It supplies the reply to the question and records the
            // title and text.
            ModalAnswers answers({QMessageBox::No});
            view.delete_campaign(keep_id);
            QCOMPARE(answers.titles, QStringList{"Delete Campaign"});
            QCOMPARE(answers.texts.first(),
                     QStringLiteral("Are you sure you want to delete 'Keep'?\n\nThis action cannot be undone."));
        }
        QVERIFY(repo.exists(keep_id));
        // Refusing the question leaves the campaign stored and sends no signal.
        QCOMPARE(deleted.count(), 0);
        {
            ModalAnswers answers({QMessageBox::Yes});
            view.delete_campaign(keep_id);
        }
        QVERIFY(!repo.exists(keep_id));
        // The signal is emitted for the confirmed deletion alone, and carries the id of a campaign
        // that is no longer stored when the test reads it.
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.first().first().toLongLong(), keep_id);
        QCOMPARE(view.model()->rowCount(), 1);
        // A second session sees the deletion: it was committed.
        auto other = db_->new_session();
        QVERIFY(!CampaignRepository(*other).exists(keep_id));
    }
};

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code, which is necessary because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestCampaignList)
#include "test_campaign_list.moc"
