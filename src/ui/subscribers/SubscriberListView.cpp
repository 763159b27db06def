/*
 * Shows one page of subscribers at a time and turns clicks and keys into signals. The pager, the
 * paging keys, the search box and refresh() all end in load_page(), which asks the loader for
 * rows, hands them to the model and then sets the pager from the model. The model therefore holds
 * the page and total that everything else reads. Selection runs the other way: a change in the
 * table sets the buttons and is reported as subscriber ids, never as row numbers. A loader must be
 * set before the first load, because without one load_page() only logs a warning.
 */
#include "ui/subscribers/SubscriberListView.h"

#include "ui/common/PaginationWidget.h"
#include "ui/subscribers/SubscriberTableModel.h"
#include "ui/theme/ColouredButton.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.subscriber_list_view"));

namespace {

// Loads slower than this are logged as a warning as well. The warning text spells out 500ms
// itself, so the two have to change together.
constexpr double SLOW_LOAD_MS = 500.0;

QPushButton* action_button(const QString& text, const QString& tooltip, const char* colour, const char* hover,
                           QWidget* parent) {
    QPushButton* button = coloured_button(text, colour, hover, parent);
    button->setToolTip(tooltip);
    return button;
}

} // namespace

// The order matters. The table needs the model, and its selection handler uses the Edit and Delete
// buttons, so the toolbar is built first. connect_keys() comes last because it hangs shortcuts on
// the table. Nothing is loaded here, as no loader has been set yet.
SubscriberListView::SubscriberListView(QWidget* parent, int page_size) : QWidget(parent) {
    model_ = new SubscriberTableModel(this);
    model_->set_page_size(page_size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(build_toolbar());
    build_table();
    layout->addWidget(table_, 1);
    PaginationWidget::Options paging;
    paging.record_noun = QStringLiteral("subscribers");
    paging.page_size_choice = false;
    // The page binds the paging keys for the table as well.
    paging.shortcuts = false;
    // The size is read back from the model, so the pager and the model count pages by the same
    // number.
    paging_bar_ = new PaginationWidget(this, model_->page_size(), {model_->page_size()}, paging);
    layout->addWidget(paging_bar_);

    // textChanged also fires when code sets the text, so a search filled in by the program loads
    // just like a typed one. Each changed character calls the loader.
    connect(search_box_, &QLineEdit::textChanged, this, &SubscriberListView::on_search_changed);
    connect(add_button_, &QPushButton::clicked, this, &SubscriberListView::add_requested);
    connect(edit_button_, &QPushButton::clicked, this, &SubscriberListView::on_edit);
    connect(delete_button_, &QPushButton::clicked, this, &SubscriberListView::on_delete);
    connect(export_button_, &QPushButton::clicked, this, &SubscriberListView::export_requested);
    // The pager moves on the click; the loaded page then sets what it shows.
    connect(paging_bar_, &PaginationWidget::page_changed, this, [this](int page) { go_to_page(page); });
    connect_keys();
}

QWidget* SubscriberListView::build_toolbar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    search_box_ = new QLineEdit(bar);
    search_box_->setPlaceholderText(QStringLiteral("Search by email or name..."));
    search_box_->setClearButtonEnabled(true);
    follow_scale(search_box_, [this] {
        search_box_->setMinimumWidth(scaled(200));
        search_box_->setMaximumWidth(scaled(400));
    });
    add_button_ = action_button(QStringLiteral("+ Add"), QStringLiteral("Add new subscriber (Ctrl+N)"), "#27ae60",
                                "#2ecc71", bar);
    edit_button_ = action_button(QStringLiteral("Edit"), QStringLiteral("Edit selected subscriber (Enter)"), "#3498db",
                                 "#2980b9", bar);
    delete_button_ = action_button(QStringLiteral("Delete"), QStringLiteral("Delete selected subscribers (Delete)"),
                                   "#e74c3c", "#c0392b", bar);
    export_button_ = action_button(QStringLiteral("Export"), QStringLiteral("Export all subscribers to CSV (Ctrl+E)"),
                                   "#7f8c8d", "#95a5a6", bar);
    // Nothing is selected yet. From here on on_selection_changed() decides the state of these two
    // buttons.
    edit_button_->setEnabled(false);
    delete_button_->setEnabled(false);
    row->addWidget(search_box_);
    row->addStretch();
    for (QPushButton* button : {add_button_, edit_button_, delete_button_, export_button_})
        row->addWidget(button);
    return bar;
}

void SubscriberListView::build_table() {
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QHeaderView* header = table_->horizontalHeader();
    // The numbers follow the model's column order: 0, 1 and 4 share the spare width, while 2 and 3
    // take what their contents need. A section must exist before its mode can be set, so
    // setModel() has to come earlier.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::Stretch);
    follow_scale(table_, [this] {
        table_->horizontalHeader()->setMinimumSectionSize(scaled(80));
        // Rows as high as the text they show, at any font size.
        table_->verticalHeader()->setDefaultSectionSize(
            std::max(scaled(36), table_->fontMetrics().height() + scaled(12)));
    });
    header->setSortIndicatorShown(true);
    // The header starts descending by default; the list opens by address, A to Z.
    header->setSortIndicator(static_cast<int>(SubscriberColumn::EMAIL), Qt::AscendingOrder);
    header->setSectionsClickable(true);
    table_->verticalHeader()->setVisible(false);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    // Enabled after the model is set: the header's indicator picks the first order.
    table_->setSortingEnabled(true);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);

    // The selection model is created by setModel(). Giving the table another model later would
    // replace it and leave this connection on the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SubscriberListView::on_selection_changed);
    // A reset drops the selection without a selectionChanged signal.
    connect(model_, &QAbstractItemModel::modelReset, this, &SubscriberListView::on_selection_changed);
    // Uses the row that was clicked, not the selection, so it works even with several rows
    // selected. A row without an id is ignored.
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const auto id = model_->get_subscriber_id_at_row(index.row()))
            emit edit_requested(*id);
    });
    connect(table_, &QTableView::customContextMenuRequested, this, &SubscriberListView::show_context_menu);
}

void SubscriberListView::connect_keys() {
    const auto bind = [this](const QKeySequence& keys, auto slot) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    // Keys that act on the selected rows count only in the table itself:
    // Return in the search or page box belongs to that box.
    const auto bind_table = [this](const QKeySequence& keys, auto slot) {
        auto* shortcut = new QShortcut(keys, table_);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    // Qt treats the main Return key and the keypad's Enter as two keys, so both are bound.
    bind_table(QKeySequence(Qt::Key_Return), [this] { on_edit(); });
    bind_table(QKeySequence(Qt::Key_Enter), [this] { on_edit(); });
    bind_table(QKeySequence(Qt::Key_Delete), [this] { on_delete(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { go_to_page(0); });
    // No range check is needed here: Page Up on page 0 asks for page -1, and go_to_page() refuses
    // it. The same check covers Page Down on the last page.
    bind(QKeySequence(Qt::Key_PageUp), [this] { go_to_page(model_->current_page() - 1); });
    bind(QKeySequence(Qt::Key_PageDown), [this] { go_to_page(model_->current_page() + 1); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { go_to_page(model_->total_pages() - 1); });
}

// Only stores the loader. Call refresh() afterwards to fill the table.
void SubscriberListView::set_data_loader(DataLoader loader) {
    loader_ = std::move(loader);
}

void SubscriberListView::refresh() {
    load_page(model_->current_page(), search_box_->text());
}

// Runs the loader synchronously, so the interface waits until it returns. Once a loader is set,
// loading_started is followed by loading_finished whether the load works or throws a
// std::exception, so a busy display tied to them does not get stuck. When the loader throws, the
// model keeps its earlier rows.
void SubscriberListView::load_page(int page, const QString& search_text) {
    if (!loader_) {
        logger.warning(QStringLiteral("No data loader set, cannot load page"));
        return;
    }
    emit model_->loading_started();
    const QString search = search_text.isEmpty() ? search_box_->text() : search_text;
    QElapsedTimer timer;
    timer.start();
    try {
        const int size = model_->page_size();
        SubscriberPage result = loader_(page, size, search);
        // Pages count from 0, so with size 50 a total of 101 gives (101 - 1) / 50 = 2, and a total
        // of 100 gives 1. If the only row on page 2 is deleted, the reload finds no rows, 2 is
        // above 1, and page 1 is loaded instead. An empty result counts as page 0.
        const int last_page = result.total == 0 ? 0 : static_cast<int>((result.total - 1) / size);
        // The page vanished (its last rows were deleted): show the last one that exists.
        if (result.rows.isEmpty() && page > last_page) {
            page = last_page;
            result = loader_(page, size, search);
        }
        model_->set_subscribers(result.rows, result.total, page);
        refresh_paging();
        // The time covers a second loader call, if there was one, and the update of the table and
        // pager.
        const double elapsed = timer.nsecsElapsed() / 1e6;
        logger.info(QStringLiteral("Loaded page %1: %2 subscribers in %3ms")
                        .arg(page + 1)
                        .arg(result.rows.size())
                        .arg(elapsed, 0, 'f', 1));
        if (elapsed > SLOW_LOAD_MS)
            logger.warning(QStringLiteral("Page load exceeded 500ms target: %1ms").arg(elapsed, 0, 'f', 1));
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Error loading page %1: %2").arg(page).arg(QString::fromUtf8(e.what())));
        refresh_paging(); // the pager already moved; show the page still loaded
    }
    emit model_->loading_finished();
}

void SubscriberListView::refresh_paging() {
    // The pager counts in int while the total is 64-bit, so larger totals are capped instead of
    // wrapping to a negative number.
    paging_bar_->set_total_records(static_cast<int>(std::min<qint64>(model_->total_count(), INT_MAX)));
    paging_bar_->set_current_page(model_->current_page());
}

// The single gate for the pager and the paging keys. A page outside 0 to total_pages() - 1, or the
// one already shown, loads nothing and sends no signal. page_changed is emitted only here; a
// search that returns to page 0 reports search_changed instead.
void SubscriberListView::go_to_page(int page) {
    if (page < 0 || page >= model_->total_pages() || page == model_->current_page()) {
        refresh_paging(); // puts a refused number in the page box back
        return;
    }
    load_page(page, search_box_->text());
    emit page_changed(page);
}

// A new search starts at page 0, since the old page number may lie beyond the new result. When the
// box is cleared, load_page() gets an empty text and reads the box, which is empty by then too.
void SubscriberListView::on_search_changed(const QString& text) {
    model_->set_current_page(0);
    load_page(0, text);
    emit search_changed(text);
}

// Returns the ids in table order. The selection model lists rows in the order they were selected,
// so they are sorted first. Rows the model has no id for are left out, so the result can be
// shorter than the selection.
QList<qint64> SubscriberListView::get_selected_subscriber_ids() const {
    QList<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QList<qint64> ids;
    for (int row : rows)
        if (const auto id = model_->get_subscriber_id_at_row(row))
            ids << *id;
    return ids;
}

void SubscriberListView::clear_selection() {
    table_->clearSelection();
}

// Replaces the selection with this one row; a row outside the loaded page is ignored.
void SubscriberListView::select_row(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    table_->selectionModel()->select(model_->index(row, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the keyboard position to the row as well, so arrow keys continue from there. NoUpdate
    // keeps this step from changing the selection just made.
    table_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
}

void SubscriberListView::set_export_available(bool available) {
    export_button_->setEnabled(available);
}

// Edit needs exactly one subscriber, Delete at least one. selection_changed goes out each time,
// also with an empty list, while subscriber_selected follows only for a single id.
void SubscriberListView::on_selection_changed() {
    const QList<qint64> ids = get_selected_subscriber_ids();
    edit_button_->setEnabled(ids.size() == 1);
    delete_button_->setEnabled(!ids.isEmpty());
    emit selection_changed(ids);
    if (ids.size() == 1)
        emit subscriber_selected(ids.front());
}

// Checks the count again because the Return key gets here even while the Edit button is disabled.
void SubscriberListView::on_edit() {
    const QList<qint64> ids = get_selected_subscriber_ids();
    if (ids.size() == 1)
        emit edit_requested(ids.front());
}

// The Delete key can arrive with nothing selected, so an empty list stops here. Rows stay in the
// table until the owner handles the signal and reloads.
void SubscriberListView::on_delete() {
    const QList<qint64> ids = get_selected_subscriber_ids();
    if (ids.isEmpty())
        return;
    logger.debug(QStringLiteral("Delete requested for %1 subscribers").arg(ids.size()));
    emit delete_requested(ids);
}

void SubscriberListView::show_context_menu(const QPoint& position) {
    const QModelIndex index = table_->indexAt(position);
    if (!index.isValid())
        return;
    // A right click on a row outside the selection selects that row alone. On a selected row the
    // whole selection stays, so three selected rows give "Delete (3)" and no Edit entry.
    if (!table_->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        select_row(index.row());
    const qsizetype count = get_selected_subscriber_ids().size();
    QMenu menu(this);
    if (count == 1)
        connect(menu.addAction(QStringLiteral("Edit")), &QAction::triggered, this, &SubscriberListView::on_edit);
    const QString delete_text = count > 1 ? QStringLiteral("Delete (%1)").arg(count) : QStringLiteral("Delete");
    connect(menu.addAction(delete_text), &QAction::triggered, this, &SubscriberListView::on_delete);
    // exec() blocks until the menu closes, so the menu can live on the stack. The position is
    // relative to the viewport, not to the table with its header.
    menu.exec(table_->viewport()->mapToGlobal(position));
}

} // namespace brevlon
