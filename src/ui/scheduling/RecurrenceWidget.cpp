/*
 * Offers the recurrence types as radio buttons, with an optional line of text explaining the
 * current one. A table drives it all: the constructor makes one button per entry, and
 * update_description() looks up the text by type. A click updates recurrence_, then the
 * description, and then emits the signal, so listeners see a widget that is already up to date.
 */
#include "ui/scheduling/RecurrenceWidget.h"

#include "ui/theme/ThemeManager.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

namespace {

// One row per type, so a new type needs an entry here to get a button and a description.
struct Choice {
    RecurrenceType type;
    const char* label;
    const char* tooltip;
    const char* description;
};

const Choice CHOICES[] = {
    {RecurrenceType::ONCE, "Send Once", "Send the campaign one time only",
     "This campaign will be sent one time at the scheduled date and time."},
    {RecurrenceType::DAILY, "Daily", "Send every day at the scheduled time",
     "This campaign will be sent every day at the scheduled time. Each send creates a new delivery record."},
    {RecurrenceType::WEEKLY, "Weekly", "Send every week on the same day",
     "This campaign will be sent every week on the same day (e.g., every Monday at 9 AM)."},
    {RecurrenceType::BIWEEKLY, "Bi-Weekly", "Send every two weeks on the same day",
     "This campaign will be sent every two weeks on the same day (e.g., every other Monday at 9 AM)."},
    {RecurrenceType::MONTHLY, "Monthly", "Send every month on the same date",
     "This campaign will be sent every month on the same date (e.g., the 15th of each month at 9 AM). If the date "
     "doesn't exist in a month (like the 31st), it will be sent on the last day of that month."},
};

} // namespace

RecurrenceWidget::RecurrenceWidget(bool show_description, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(scaled(8));
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (const Choice& choice : CHOICES) {
        auto* button = new QRadioButton(QString::fromUtf8(choice.label), this);
        button->setToolTip(QString::fromUtf8(choice.tooltip));
        // The enum value doubles as the button id, which lets the click handler cast the id
        // straight back to a type.
        group_->addButton(button, static_cast<int>(choice.type));
        buttons_[choice.type] = button;
        layout->addWidget(button);
    }
    // This must agree with the starting value of recurrence_, which the description below is taken
    // from.
    buttons_[RecurrenceType::ONCE]->setChecked(true);
    if (show_description) {
        description_ = new QLabel(this);
        description_->setWordWrap(true);
        description_->setStyleSheet(QStringLiteral("color: #666; font-style: italic;"));
        layout->addWidget(description_);
    }
    update_description();
    // idClicked answers clicks, not setChecked(), so set_recurrence() changes the choice without
    // emitting recurrence_changed.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        recurrence_ = static_cast<RecurrenceType>(id);
        update_description();
        emit recurrence_changed(recurrence_);
    });
}

void RecurrenceWidget::set_recurrence(RecurrenceType recurrence) {
    recurrence_ = recurrence;
    buttons_.at(recurrence)->setChecked(true);
    update_description();
}

// The list replaces any earlier one: types not in it are disabled, and an empty list disables all.
// The current choice is not changed.
void RecurrenceWidget::set_enabled_recurrences(const std::vector<RecurrenceType>& enabled) {
    for (auto& [type, button] : buttons_)
        button->setEnabled(std::find(enabled.begin(), enabled.end(), type) != enabled.end());
}

QString RecurrenceWidget::description_text() const {
    return description_ ? description_->text() : QString();
}

void RecurrenceWidget::update_description() {
    // The label exists only if the constructor was asked for a description.
    if (!description_)
        return;
    for (const Choice& choice : CHOICES)
        if (choice.type == recurrence_)
            description_->setText(QString::fromUtf8(choice.description));
}

} // namespace brevlon
