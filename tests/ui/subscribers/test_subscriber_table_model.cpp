/*
 * Loads a table model with one small page of five subscribers and checks what a view would read
 * from it: cell texts by role, headers, page arithmetic and row order. The shared page mixes
 * letter case, empty names and missing dates, which gives the placeholder and sorting cases their
 * material. The model may reorder its rows, so ids() reads the current order through Qt::UserRole;
 * the tests use it to check sorting and to find a row by its id. Each test builds its own model,
 * so sort state and page size do not carry over.
 */
#include "support/LogCapture.h"
#include "ui/subscribers/SubscriberTableModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace brevlon;

// Rows of one page: display texts, tooltips, running numbers and in-page sorting.
class TestSubscriberTableModel : public QObject {
    Q_OBJECT

    static SubscriberData row(qint64 id, const QString& email, const QString& name, bool consent,
                              std::optional<QDateTime> date = std::nullopt) {
        SubscriberData d;
        d.id = id;
        d.email = email;
        d.name = name;
        d.consent_given = consent;
        d.consent_date = date;
        return d;
    }
    // The trailing Z makes Qt::ISODate read the text as UTC, so the expected dates do not shift
    // with the machine's time zone.
    static QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

    // Loaded order is id order; the sort cases name the expected id order.
    static QList<SubscriberData> page() {
        // Row 4 has a date without consent and row 5 has consent without a date, so a sort by one
        // cannot pass for a sort by the other.
        return {row(1, "carol@x.org", "carol", true, at("2024-03-01T10:00:00Z")), row(2, "Alice@x.org", "", false),
                row(3, "bob@x.org", "Bob", true, at("2024-01-15T08:30:05Z")),
                row(4, "alice2@x.org", "dave", false, at("2024-02-01T00:00:00Z")), row(5, "eve@x.org", "", true)};
    }
    static QList<qint64> ids(const SubscriberTableModel& model) {
        QList<qint64> out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.data(model.index(r, 0), Qt::UserRole).toLongLong();
        return out;
    }

  private slots:
    void cells_by_role() {
        SubscriberTableModel model;
        model.set_subscribers(page(), 5, 0);
        // Alice@x.org: no name, no consent, no date.
        const auto cell = [&](int r, int c, int role) { return model.data(model.index(r, c), role).toString(); };
        // Row 1 is Alice both in loaded order and in ascending email order (4, 2, 3, 1, 5), so the
        // fixed index holds under either.
        QCOMPARE(cell(1, 0, Qt::DisplayRole), QStringLiteral("Alice@x.org"));
        QCOMPARE(cell(1, 1, Qt::DisplayRole), QStringLiteral("—"));
        QCOMPARE(cell(1, 1, Qt::ToolTipRole), QStringLiteral("No name"));
        QCOMPARE(cell(1, 2, Qt::DisplayRole), QStringLiteral("✗"));
        QCOMPARE(cell(1, 2, Qt::ToolTipRole), QStringLiteral("No consent"));
        QCOMPARE(cell(1, 3, Qt::DisplayRole), QStringLiteral("—"));
        QCOMPARE(cell(1, 3, Qt::ToolTipRole), QStringLiteral("No consent date"));
        QCOMPARE(cell(1, 4, Qt::DisplayRole), QStringLiteral("—"));
        QCOMPARE(cell(1, 4, Qt::ToolTipRole), QStringLiteral("No tags"));
        const int bob = static_cast<int>(ids(model).indexOf(3));
        QCOMPARE(cell(bob, 1, Qt::DisplayRole), QStringLiteral("Bob"));
        QCOMPARE(cell(bob, 2, Qt::DisplayRole), QStringLiteral("✓"));
        QCOMPARE(cell(bob, 2, Qt::ToolTipRole), QStringLiteral("Consent given"));
        QCOMPARE(cell(bob, 3, Qt::DisplayRole), QStringLiteral("2024-01-15"));
        QCOMPARE(cell(bob, 3, Qt::ToolTipRole), QStringLiteral("2024-01-15 08:30:05 UTC"));
        QCOMPARE(model.data(model.index(bob, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(model.data(model.index(bob, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        // An invalid QVariant is how a Qt model says it has nothing for a role.
        QVERIFY(!model.data(model.index(bob, 0), Qt::DecorationRole).isValid());
        // The table is flat: a valid parent index has no children, so both counts are 0 and a view
        // finds nothing below a cell.
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    }

    void tags_column_lists_the_stored_tags() {
        QList<SubscriberData> rows = page();
        rows[0].tags = QStringLiteral("volunteer,newsletter");
        // Pieces are trimmed and the blank one between the commas is dropped, which leaves "donor,
        // board".
        rows[2].tags = QStringLiteral(" donor , ,board");
        SubscriberTableModel model;
        model.set_subscribers(rows, 5, 0);
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Tags"));
        const auto tags_of = [&](qint64 id) {
            return model.data(model.index(static_cast<int>(ids(model).indexOf(id)), 4)).toString();
        };
        QCOMPARE(tags_of(1), QStringLiteral("volunteer, newsletter"));
        QCOMPARE(tags_of(3), QStringLiteral("donor, board"));
        model.sort(4, Qt::AscendingOrder);
        // mid(3) skips the untagged rows 2, 4 and 5, whose order among themselves is not checked.
        // "donor" sorts before "volunteer", hence 3 before 1.
        QCOMPARE(ids(model).mid(3), (QList<qint64>{3, 1})); // untagged rows first, then by tag text
    }

    void headers_number_rows_over_pages() {
        SubscriberTableModel model;
        model.set_page_size(25);
        // The page index counts from zero, so the first row is number 2 * 25 + 1 = 51 and the
        // fifth is 55. 80 subscribers at 25 per page take 4 pages, the last one holding 5.
        model.set_subscribers(page(), 80, 2);
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Opt-in Date"));
        QCOMPARE(model.headerData(0, Qt::Vertical).toLongLong(), 51);
        QCOMPARE(model.headerData(4, Qt::Vertical).toLongLong(), 55);
        QCOMPARE(model.total_pages(), 4);
        // Sizes out of range are pulled to the nearest limit, 10 or 200, not refused.
        model.set_page_size(500);
        QCOMPARE(model.page_size(), 200);
        model.set_page_size(3);
        QCOMPARE(model.page_size(), 10);
        model.clear();
        // An empty model still counts one page, not zero.
        QCOMPARE(model.total_pages(), 1);
        QCOMPARE(model.rowCount(), 0);
    }

    void sorting_within_the_page_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QList<qint64>>("expected");
        // alice2 comes before Alice because, with case ignored, the first difference is '2'
        // against '@', and '2' has the lower code.
        QTest::newRow("email asc, ignoring case") << 0 << Qt::AscendingOrder << QList<qint64>{4, 2, 3, 1, 5};
        QTest::newRow("email desc") << 0 << Qt::DescendingOrder << QList<qint64>{5, 1, 3, 2, 4};
        QTest::newRow("name asc, empty first, stable") << 1 << Qt::AscendingOrder << QList<qint64>{2, 5, 3, 1, 4};
        QTest::newRow("consent asc: not given first, stable")
            << 2 << Qt::AscendingOrder << QList<qint64>{2, 4, 1, 3, 5};
        // Not the ascending list reversed, which would be 5, 3, 1, 4, 2: equal rows keep their
        // page order in both directions.
        QTest::newRow("consent desc") << 2 << Qt::DescendingOrder << QList<qint64>{1, 3, 5, 2, 4};
        QTest::newRow("date asc, undated last") << 3 << Qt::AscendingOrder << QList<qint64>{3, 4, 1, 2, 5};
        // Only the dated rows turn round, 3, 4, 1 becoming 1, 4, 3. Rows 2 and 5 stay at the end.
        QTest::newRow("date desc, undated still last") << 3 << Qt::DescendingOrder << QList<qint64>{1, 4, 3, 2, 5};
    }
    void sorting_within_the_page() {
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QList<qint64>, expected);
        SubscriberTableModel model;
        model.set_subscribers(page(), 5, 0);
        model.sort(column, order);
        QCOMPARE(ids(model), expected);
        // A new page arrives sorted the same way.
        QSignalSpy changed(&model, &SubscriberTableModel::data_changed);
        // The spy was attached after the first load and sort, so it counts this call alone. The
        // model must apply the remembered sort itself and signal once, not once for loading and
        // again for sorting.
        model.set_subscribers(page(), 5, 1);
        QCOMPARE(ids(model), expected);
        QCOMPARE(changed.count(), 1);
    }

    void invalid_sort_column_is_ignored() {
        SubscriberTableModel model;
        model.set_subscribers(page(), 5, 0);
        model.sort(1, Qt::AscendingOrder);
        const QList<qint64> before = ids(model);
        test::LogCapture logs;
        // Columns run from 0 to 4. A refused call must leave both the row order and the remembered
        // column as they were, here column 1 from the sort above.
        model.sort(7, Qt::DescendingOrder);
        QVERIFY(logs.contains("Invalid sort column: 7"));
        QCOMPARE(ids(model), before);
        QCOMPARE(model.sort_column(), SubscriberColumn::NAME);
    }
};

// The moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code from there.
QTEST_MAIN(TestSubscriberTableModel)
#include "test_subscriber_table_model.moc"
