/*
 * Offers bulk actions over a list of selected subscriber ids and reports each choice as a signal.
 * The owner feeds the selection in through set_selection() and the add and remove methods, and
 * update_state() then adjusts the buttons and the count. The select box only asks for a selection
 * to be made or cleared; the ids change when the owner answers. Button and menu choices go through
 * request(), which packs the current ids and mode into a BulkOperationRequest.
 */
#include "ui/subscribers/BulkOperationsToolbar.h"

#include "ui/common/NumberText.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.components.bulk_operations_toolbar"));

BulkOperationsToolbar::BulkOperationsToolbar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    follow_scale(this, [row] {
        row->setContentsMargins(scaled(4), scaled(4), scaled(4), scaled(4));
        row->setSpacing(scaled(8));
    });
    select_box_ = new QComboBox(this);
    select_box_->addItems({QStringLiteral("Select..."), QStringLiteral("Select All on Page"),
                           QStringLiteral("Select All Matching Filter"), QStringLiteral("Clear Selection")});
    count_label_ = new QLabel(QStringLiteral("0 selected"), this);
    set_scaled_style(count_label_, [] { return tone_style(TextTone::MUTED) + QStringLiteral(" font-weight: bold;"); });
    tags_button_ = new QPushButton(QStringLiteral("Tags"), this);
    tags_button_->setToolTip(QStringLiteral("Add or remove tags from selected subscribers"));
    auto* tags_menu = new QMenu(tags_button_);
    add_tags_action_ = tags_menu->addAction(QStringLiteral("Add Tags..."));
    remove_tags_action_ = tags_menu->addAction(QStringLiteral("Remove Tags..."));
    tags_button_->setMenu(tags_menu);
    unsubscribe_button_ = new QPushButton(QStringLiteral("Unsubscribe"), this);
    unsubscribe_button_->setToolTip(QStringLiteral("Mark selected subscribers as unsubscribed"));
    delete_button_ = new QPushButton(QStringLiteral("Delete"), this);
    delete_button_->setToolTip(QStringLiteral("Delete selected subscribers"));
    set_scaled_style(delete_button_, [] { return tone_style(TextTone::ERROR); });
    row->addWidget(select_box_);
    row->addWidget(count_label_);
    row->addStretch();
    row->addWidget(tags_button_);
    row->addWidget(unsubscribe_button_);
    row->addWidget(delete_button_);
    export_button_ = new QPushButton(QStringLiteral("Export..."), this);
    export_button_->setToolTip(QStringLiteral("Export the selected, filtered or all subscribers to CSV"));
    row->addWidget(export_button_);

    // Connected after the entries were added, because filling an empty combo box changes its index
    // and would emit the signal.
    connect(select_box_, &QComboBox::currentIndexChanged, this, &BulkOperationsToolbar::on_select_chosen);
    connect(add_tags_action_, &QAction::triggered, this, [this] { request(BulkOperationType::ADD_TAGS); });
    connect(remove_tags_action_, &QAction::triggered, this, [this] { request(BulkOperationType::REMOVE_TAGS); });
    connect(unsubscribe_button_, &QPushButton::clicked, this, [this] { request(BulkOperationType::UNSUBSCRIBE); });
    connect(delete_button_, &QPushButton::clicked, this, [this] { request(BulkOperationType::DELETE); });
    // Export bypasses request() and its check for a selection, as it can also cover the filtered
    // or all subscribers.
    connect(export_button_, &QPushButton::clicked, this, &BulkOperationsToolbar::export_requested);
    update_state();
}

void BulkOperationsToolbar::on_select_chosen(int index) {
    // The cases follow the order of the entries added in the constructor. Index 0 is the
    // "Select..." prompt and asks for nothing.
    switch (index) {
    case 1:
        emit select_all_page_requested();
        break;
    case 2:
        emit select_all_filtered_requested();
        break;
    case 3:
        emit clear_selection_requested();
        break;
    default:
        return;
    }
    // The box works like a menu and returns to its prompt after each choice. Otherwise choosing
    // the same entry twice would do nothing, since currentIndexChanged fires only on a change. The
    // blocker keeps this return to 0 from being signalled.
    const QSignalBlocker blocker(select_box_);
    select_box_->setCurrentIndex(0);
}

// The ids are taken as given, without removing duplicates, and replace the old selection together
// with its mode.
void BulkOperationsToolbar::set_selection(const QList<qint64>& ids, SelectionMode mode) {
    selected_ = ids;
    mode_ = mode;
    update_state();
}

void BulkOperationsToolbar::clear_selection() {
    set_selection({}, SelectionMode::NONE);
}

// An id already present is ignored, so it is neither counted nor sent twice. The mode stays as
// set_selection() last left it, here and in remove_from_selection().
void BulkOperationsToolbar::add_to_selection(qint64 id) {
    if (selected_.contains(id))
        return;
    selected_.append(id);
    update_state();
}

void BulkOperationsToolbar::remove_from_selection(qint64 id) {
    selected_.removeAll(id);
    update_state();
}

// Has to run after every change to selected_. The export button is left out on purpose of its use:
// it works without a selection.
void BulkOperationsToolbar::update_state() {
    const bool any = has_selection();
    tags_button_->setEnabled(any);
    unsubscribe_button_->setEnabled(any);
    delete_button_->setEnabled(any);
    count_label_->setText(with_thousands(selected_.size()) + QStringLiteral(" selected"));
}

void BulkOperationsToolbar::request(BulkOperationType operation) {
    // The buttons are disabled without a selection, but the tag actions are not and can be
    // triggered through their accessors, so the check is repeated here.
    if (!has_selection())
        return;
    // Indexed by the enum's value, so the order must match BulkOperationType: REMOVE_TAGS is 1 and
    // picks the second text. A new operation needs a text here too.
    static const char* const messages[] = {
        "Add tags requested for %1 subscribers", "Remove tags requested for %1 subscribers",
        "Unsubscribe requested for %1 subscribers", "Delete requested for %1 subscribers"};
    logger.info(QString::fromLatin1(messages[static_cast<int>(operation)]).arg(selected_.size()));
    // The tags stay unset even for the two tag operations, because the toolbar does not ask which
    // ones; the receiver has to find that out. The request holds its own list of ids.
    emit bulk_operation_requested(
        BulkOperationRequest{operation, selected_, mode_, std::nullopt, static_cast<int>(selected_.size())});
}

} // namespace brevlon
