/*
 * Keeps one set of filter criteria in step with a search field, a status box and a tag box, and
 * reports it by signal. Each handler updates the criteria first, then the strip of active filters,
 * and then reports: status and tag at once, search text after a typing pause. The getters can
 * therefore be ahead of the last signal while the user is typing. Changes made by code go through
 * the same handlers unless signals are blocked for them.
 */
#include "ui/subscribers/SubscriberFilterWidget.h"

#include "ui/common/FlowLayout.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.components.subscriber_filter_widget"));

namespace {

// Stands first in the tag box; on_tag_chosen recognises it by position, not by its text.
const QString ALL_TAGS = QStringLiteral("All Tags");

} // namespace

SubscriberFilterWidget::SubscriberFilterWidget(QWidget* parent, int debounce_ms) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The conditions wrap onto further lines where the page is too narrow
    // for them at the chosen font size, each label beside its field.
    auto* conditions = new QWidget(this);
    auto* row = new FlowLayout(conditions);
    search_input_ = new QLineEdit(this);
    search_input_->setPlaceholderText(QStringLiteral("Email or name..."));
    search_input_->setClearButtonEnabled(true);
    status_box_ = new QComboBox(this);
    // The handler reads the item data, so the visible text can change freely. ALL has to stay
    // first because clear_filters() resets the box to index 0.
    status_box_->addItem(QStringLiteral("All"), enum_value(ConsentStatus::ALL));
    status_box_->addItem(QStringLiteral("Consented"), enum_value(ConsentStatus::CONSENTED));
    status_box_->addItem(QStringLiteral("Not Consented"), enum_value(ConsentStatus::NOT_CONSENTED));
    tag_box_ = new QComboBox(this);
    tag_box_->addItem(ALL_TAGS);
    follow_scale(this, [this, column, row] {
        column->setSpacing(scaled(8));
        row->setSpacing(scaled(12));
        search_input_->setMinimumWidth(scaled(200));
        search_input_->setMaximumWidth(scaled(300));
        status_box_->setMinimumWidth(scaled(120));
        tag_box_->setMinimumWidth(scaled(120));
    });
    clear_button_ = new QPushButton(QStringLiteral("Clear Filters"), this);
    clear_button_->setToolTip(QStringLiteral("Reset all filters"));
    clear_button_->setEnabled(false);
    // Puts label and field into one widget, so that they wrap as a unit. Adding the field to the
    // inner layout also makes it a child of that widget.
    const auto labelled = [conditions](const QString& text, QWidget* field) {
        auto* pair = new QWidget(conditions);
        auto* line = new QHBoxLayout(pair);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(text, pair));
        line->addWidget(field);
        return pair;
    };
    row->addWidget(labelled(QStringLiteral("Search:"), search_input_));
    row->addWidget(labelled(QStringLiteral("Status:"), status_box_));
    row->addWidget(labelled(QStringLiteral("Tags:"), tag_box_));
    row->addWidget(clear_button_);
    column->addWidget(conditions);

    indicator_panel_ = new QWidget(this);
    indicator_panel_->setObjectName(QStringLiteral("filter_indicators"));
    indicator_panel_->setAttribute(Qt::WA_StyledBackground);
    auto* indicators = new QHBoxLayout(indicator_panel_);
    // A light strip in either theme, so its texts bring their own dark colour.
    set_scaled_style(indicator_panel_, [indicators] {
        indicators->setContentsMargins(scaled(8), scaled(4), scaled(8), scaled(4));
        indicators->setSpacing(scaled(8));
        return QStringLiteral("#filter_indicators { background-color: #e3f2fd; padding: %1px; } "
                              "#filter_indicators QLabel { color: #2c3e50; }")
            .arg(scaled(4));
    });
    indicators->addWidget(new QLabel(QStringLiteral("Active filters:"), indicator_panel_));
    indicator_text_ = new QLabel(indicator_panel_);
    indicators->addWidget(indicator_text_, 1);
    indicator_panel_->hide();
    column->addWidget(indicator_panel_);

    typing_timer_ = new QTimer(this);
    typing_timer_->setSingleShot(true);
    typing_timer_->setInterval(debounce_ms);
    // Sends the criteria as they are when the pause ends, including a status or tag chosen in the
    // meantime.
    connect(typing_timer_, &QTimer::timeout, this, [this] {
        logger.debug(QStringLiteral("Filter changed: search"));
        emit filter_changed(criteria_);
    });
    // Connected after the boxes are filled, since adding the first item moves the current index
    // from -1 to 0 and would already report a change.
    connect(search_input_, &QLineEdit::textChanged, this, &SubscriberFilterWidget::on_search_edited);
    connect(status_box_, &QComboBox::currentIndexChanged, this, &SubscriberFilterWidget::on_status_chosen);
    connect(tag_box_, &QComboBox::currentIndexChanged, this, &SubscriberFilterWidget::on_tag_chosen);
    connect(clear_button_, &QPushButton::clicked, this, &SubscriberFilterWidget::clear_filters);
}

// With the default of 300 ms, three keys typed 100 ms apart give one report, 300 ms after the
// third. The strip and the Clear button follow at once.
void SubscriberFilterWidget::on_search_edited(const QString& text) {
    criteria_.search_text = text.trimmed();
    update_indicators();
    typing_timer_->start(); // restarted by every keystroke
}

// Data that matches no known status falls back to ALL. A running search timer is not stopped, so
// its report can still follow this one.
void SubscriberFilterWidget::on_status_chosen(int index) {
    criteria_.consent_status =
        enum_from_value<ConsentStatus>(status_box_->itemData(index).toString()).value_or(ConsentStatus::ALL);
    update_indicators();
    emit filter_changed(criteria_);
}

// Index 0 is "All Tags" and -1 means no current item; both give an empty tag list. A higher index
// gives a list with that one tag.
void SubscriberFilterWidget::on_tag_chosen(int index) {
    criteria_.tags = index <= 0 ? QStringList() : QStringList{tag_box_->itemText(index)};
    update_indicators();
    emit filter_changed(criteria_);
}

void SubscriberFilterWidget::set_available_tags(const QStringList& tags) {
    QStringList sorted = tags;
    // Plain QString order puts capitals before small letters, so "Zoo" comes before "apple".
    std::sort(sorted.begin(), sorted.end());
    // Clearing and refilling moves the current index, which would otherwise overwrite the tag in
    // the criteria and send reports.
    const QSignalBlocker blocker(tag_box_);
    tag_box_->clear();
    tag_box_->addItem(ALL_TAGS);
    tag_box_->addItems(sorted);
    // The criteria keep their tag; the box shows it when it is still offered.
    const int shown = criteria_.tags.isEmpty() ? 0 : tag_box_->findText(criteria_.tags.front());
    // findText() gives -1 for a tag that is not in the box; raising it to 0 shows "All Tags".
    tag_box_->setCurrentIndex(std::max(shown, 0));
}

// Takes the same path as typing, so the report comes after the pause. Setting the text already
// shown emits nothing.
void SubscriberFilterWidget::set_search_text(const QString& text) {
    search_input_->setText(text);
}

void SubscriberFilterWidget::set_consent_status(ConsentStatus status) {
    const int index = status_box_->findData(enum_value(status));
    // setCurrentIndex() emits nothing when the index stays the same, so the handler is called
    // directly.
    if (index == status_box_->currentIndex())
        on_status_chosen(index); // the same choice again still counts as the user's input
    else
        status_box_->setCurrentIndex(index);
}

void SubscriberFilterWidget::clear_filters() {
    {
        // The three resets would otherwise each run a handler and report half-cleared criteria.
        const QSignalBlocker search(search_input_);
        const QSignalBlocker status(status_box_);
        const QSignalBlocker tag(tag_box_);
        search_input_->clear();
        status_box_->setCurrentIndex(0);
        tag_box_->setCurrentIndex(0);
    }
    // Without this, a search still waiting for its pause would send a further report after the
    // reset.
    typing_timer_->stop();
    criteria_ = FilterCriteria();
    update_indicators();
    emit filters_cleared();
    emit filter_changed(criteria_);
}

// Shows the strip and enables Clear while a filter is active. Search "smith" with tag "vip" reads:
// Search: "smith" | Tags: vip.
void SubscriberFilterWidget::update_indicators() {
    const bool active = criteria_.is_active();
    clear_button_->setEnabled(active);
    indicator_panel_->setVisible(active);
    if (!active)
        return;
    QStringList parts;
    if (!criteria_.search_text.isEmpty())
        parts << QStringLiteral("Search: \"%1\"").arg(criteria_.search_text);
    if (criteria_.consent_status != ConsentStatus::ALL)
        parts << QStringLiteral("Status: ") + enum_value(criteria_.consent_status);
    if (!criteria_.tags.isEmpty())
        parts << QStringLiteral("Tags: ") + criteria_.tags.join(QStringLiteral(", "));
    indicator_text_->setText(parts.join(QStringLiteral(" | ")));
}

} // namespace brevlon
