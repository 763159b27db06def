/*
 * Shows templates as a grid of cards that can be searched, filtered by category, selected and
 * confirmed. templates_ holds the full list, apply_filter copies the matches into shown_, and
 * rebuild_grid makes a new card for each match. Typing and resizing reach apply_filter through
 * timers; the category box and the public setters reach it directly. The selection is kept as a
 * copy of the template and matched to cards by name, so it survives each rebuild of the grid.
 */
#include "ui/campaigns/TemplateGalleryWidget.h"

#include "models/TemplateCategory.h"
#include "templates/BuiltinTemplates.h"
#include "ui/campaigns/TemplateCard.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

namespace {

// A missing key reads as an empty string, so a template without a category appears just under "All
// Categories".
QString field(const QVariantMap& tmpl, const char* key) {
    return tmpl.value(QLatin1String(key)).toString();
}

} // namespace

TemplateGalleryWidget::TemplateGalleryWidget(const std::optional<QList<QVariantMap>>& templates, QWidget* parent)
    : QWidget(parent), templates_(templates ? *templates : BUILTIN_TEMPLATES()) {
    auto* layout = new QVBoxLayout(this);
    // Must come first: it creates the search field, category box and count label that the
    // connections and apply_filter below use.
    layout->addWidget(build_filter_line());

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    grid_host_ = new QWidget(scroll);
    grid_ = new QGridLayout(grid_host_);
    grid_->setSpacing(16);
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(grid_host_);
    layout->addWidget(scroll, 1);

    auto* bottom = new QHBoxLayout;
    selection_label_ = new QLabel(this);
    // A long name wraps rather than squeezing the button off its text.
    selection_label_->setWordWrap(true);
    use_button_ = new QPushButton(QStringLiteral("Use Template"), this);
    use_button_->setMinimumWidth(scaled(120));
    use_button_->setStyleSheet(QStringLiteral("QPushButton { background-color: #3498db; color: white; "
                                              "font-weight: bold; padding: 6px 12px; border-radius: 4px; }"
                                              "QPushButton:disabled { background-color: #bdc3c7; color: #7f8c8d; }"));
    bottom->addWidget(selection_label_, 1);
    bottom->addWidget(use_button_);
    layout->addLayout(bottom);

    search_timer_ = new QTimer(this);
    search_timer_->setSingleShot(true);
    search_timer_->setInterval(SEARCH_DELAY_MS);
    resize_timer_ = new QTimer(this);
    resize_timer_->setSingleShot(true);
    resize_timer_->setInterval(RESIZE_DELAY_MS);

    // Each start restarts the countdown, so a run of keystrokes filters once, after the last of
    // them. qOverload picks the start without an argument, as the signal's text is not an
    // interval.
    connect(search_field_, &QLineEdit::textChanged, search_timer_, qOverload<>(&QTimer::start));
    connect(search_timer_, &QTimer::timeout, this, &TemplateGalleryWidget::apply_filter);
    connect(resize_timer_, &QTimer::timeout, this, &TemplateGalleryWidget::apply_filter);
    connect(category_box_, &QComboBox::currentIndexChanged, this, &TemplateGalleryWidget::apply_filter);
    connect(use_button_, &QPushButton::clicked, this, [this] {
        if (selected_)
            emit template_confirmed(*selected_);
    });
    columns_ = columns_for_width(width());
    apply_filter();
    update_selection_display();
}

QWidget* TemplateGalleryWidget::build_filter_line() {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    search_field_ = new QLineEdit(line);
    search_field_->setPlaceholderText(QStringLiteral("Search templates..."));
    search_field_->setClearButtonEnabled(true);
    category_box_ = new QComboBox(line);
    // Wide enough for its longest entry at any font size.
    category_box_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The empty string as data means "no category filter" to apply_filter, and set_category_filter
    // looks for it when given no category.
    category_box_->addItem(QStringLiteral("All Categories"), QString());
    // The position in the list is cast to the enum, so enum_values must list the values in enum
    // order, counting from 0 without gaps.
    const QStringList categories = enum_values<TemplateCategory>();
    for (qsizetype i = 0; i < categories.size(); ++i)
        category_box_->addItem(display_name(static_cast<TemplateCategory>(i)), categories[i]);
    count_label_ = new QLabel(line);
    row->addWidget(new QLabel(QStringLiteral("Search:"), line));
    row->addWidget(search_field_, 1);
    row->addWidget(new QLabel(QStringLiteral("Category:"), line));
    row->addWidget(category_box_);
    row->addWidget(count_label_);
    return line;
}

// At least one column, even for a width under 40, where the division gives nothing usable.
// rebuild_grid divides by this number, so it must not be 0.
int TemplateGalleryWidget::columns_for_width(int width) {
    return std::max(1, (width - 40) / CARD_STEP);
}

void TemplateGalleryWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Restarted by each resize event, so dragging the window's edge rebuilds the cards once, after
    // the size settles.
    resize_timer_->start();
}

void TemplateGalleryWidget::apply_filter() {
    // A search still waiting on the timer is covered by this run; left running, it would rebuild
    // the same grid again.
    search_timer_->stop();
    const QString search = search_field_->text().trimmed();
    const QString category = category_box_->currentData().toString();
    shown_.clear();
    for (const QVariantMap& tmpl : templates_) {
        // The category must match exactly, while the search text may occur in the name,
        // description or subject in any case. With "event" chosen and " Spring " typed, an event
        // whose subject contains "spring" is shown.
        if (!category.isEmpty() && field(tmpl, "category") != category)
            continue;
        if (!search.isEmpty() && !field(tmpl, "name").contains(search, Qt::CaseInsensitive) &&
            !field(tmpl, "description").contains(search, Qt::CaseInsensitive) &&
            !field(tmpl, "subject_template").contains(search, Qt::CaseInsensitive))
            continue;
        shown_ << tmpl;
    }
    count_label_->setText(QStringLiteral("%1 template%2").arg(shown_.size()).arg(shown_.size() == 1 ? "" : "s"));
    columns_ = columns_for_width(width());
    rebuild_grid();
}

void TemplateGalleryWidget::rebuild_grid() {
    // Deletion is deferred because a rebuild can start from a slot that one of these cards'
    // signals is still running. They are hidden at once, or they would stay visible beneath the
    // new cards until the event loop deletes them.
    for (TemplateCard* card : cards_) {
        card->hide();
        card->deleteLater();
    }
    // The list must be emptied now, so that select and clear_selection do not touch cards awaiting
    // deletion.
    cards_.clear();
    // Deletes the layout's items, not the cards they held.
    while (QLayoutItem* item = grid_->takeAt(0))
        delete item;
    // A selected template that the filter hides stays selected: no card is marked, but the "Use
    // Template" button still confirms it.
    const QString selected_name = selected_ ? field(*selected_, "name") : QString();
    for (int i = 0; i < shown_.size(); ++i) {
        auto* card = new TemplateCard(shown_[i], grid_host_);
        // The lambdas capture this copy, as shown_ is refilled by the next filter run.
        const QVariantMap tmpl = shown_[i];
        card->set_selected(!selected_name.isEmpty() && card->name() == selected_name);
        connect(card, &TemplateCard::clicked, this, [this, tmpl] { select(tmpl); });
        connect(card, &TemplateCard::double_clicked, this, [this, tmpl] {
            select(tmpl);
            emit template_confirmed(tmpl);
        });
        connect(card, &TemplateCard::preview_clicked, this, [this, tmpl] { emit preview_requested(tmpl); });
        // Fills row by row: with 3 columns, card 4 goes to row 1, column 1, both counted from 0.
        grid_->addWidget(card, i / columns_, i % columns_);
        cards_ << card;
    }
}

// State, cards and label are updated before template_selected goes out, so a listener sees the new
// selection everywhere. Names identify templates here, so they should be unique.
void TemplateGalleryWidget::select(const QVariantMap& tmpl) {
    selected_ = tmpl;
    for (TemplateCard* card : cards_)
        card->set_selected(card->name() == field(tmpl, "name"));
    update_selection_display();
    emit template_selected(tmpl);
}

// Searches just the templates that pass the current filter. For a name that is filtered out it
// returns false and leaves the selection as it was.
bool TemplateGalleryWidget::select_template_by_name(const QString& name) {
    for (const QVariantMap& tmpl : shown_) {
        if (field(tmpl, "name") == name) {
            select(tmpl);
            return true;
        }
    }
    return false;
}

// Emits no signal; a caller that mirrors the selection must reset its own state.
void TemplateGalleryWidget::clear_selection() {
    selected_.reset();
    for (TemplateCard* card : cards_)
        card->set_selected(false);
    update_selection_display();
}

void TemplateGalleryWidget::set_templates(const QList<QVariantMap>& templates) {
    templates_ = templates;
    // Dropped before the grid is rebuilt, or a new template with the old selection's name would be
    // marked as selected.
    selected_.reset();
    update_selection_display();
    apply_filter();
}

void TemplateGalleryWidget::set_category_filter(const std::optional<QString>& category) {
    const int index = category_box_->findData(category.value_or(QString()));
    // Setting the same index emits nothing, so filter in every case.
    const QSignalBlocker blocker(category_box_);
    // An unknown category gives -1 and falls back to entry 0, "All Categories".
    category_box_->setCurrentIndex(std::max(0, index));
    apply_filter();
}

void TemplateGalleryWidget::set_search_text(const QString& text) {
    {
        // Blocked so that the change does not start the search timer. The filter runs directly
        // instead, and its result is there when the call returns.
        const QSignalBlocker blocker(search_field_);
        search_field_->setText(text);
    }
    apply_filter();
}

void TemplateGalleryWidget::update_selection_display() {
    if (selected_) {
        selection_label_->setText(QStringLiteral("Selected: ") + field(*selected_, "name"));
        selection_label_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    } else {
        selection_label_->setText(QStringLiteral("No template selected"));
        selection_label_->setStyleSheet(tone_style(TextTone::MUTED));
    }
    use_button_->setEnabled(selected_.has_value());
}

} // namespace brevlon
