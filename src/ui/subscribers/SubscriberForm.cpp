/*
 * Holds the input fields for one subscriber and turns them into normalised values. Callers run
 * validate() before reading the getters, because the getters do no checking of their own. Messages
 * about email or name appear under the field concerned, while a failed save is shown in a line of
 * its own at the bottom. Editing a field hides its message, and a change to email, name, date or
 * consent hides the save message.
 */
#include "ui/subscribers/SubscriberForm.h"

#include "models/Subscriber.h"
#include "ui/common/SingleTabStop.h"
#include "ui/subscribers/TagSelectionWidget.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/DateTimeText.h"
#include "utils/EmailAddressRule.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

SubscriberForm::SubscriberForm(Session& session, int form_spacing, QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(form_spacing);

    email_input_ = new QLineEdit(this);
    email_input_->setMaxLength(255);
    email_input_->setPlaceholderText(QStringLiteral("jane.smith@example.org"));
    email_error_ = new QLabel(this);
    name_input_ = new QLineEdit(this);
    name_input_->setMaxLength(255);
    name_input_->setPlaceholderText(QStringLiteral("Jane Smith"));
    name_error_ = new QLabel(this);
    tag_widget_ = new TagSelectionWidget(session, this);
    consent_box_ = new QCheckBox(QStringLiteral("Subscriber has given consent"), this);
    date_input_ = new QDateTimeEdit(this);
    date_input_->setCalendarPopup(true);
    date_input_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    date_input_->setTimeSpec(Qt::UTC);
    // A consent cannot be given in the future: the field never goes past now.
    date_input_->setMaximumDateTime(utc_now());
    date_input_->setDateTime(utc_now());
    SingleTabStop::install(date_input_);
    // The inputs sit inside containers, so their row labels do not name them.
    email_input_->setAccessibleName(QStringLiteral("Email"));
    name_input_->setAccessibleName(QStringLiteral("Name"));
    consent_box_->setAccessibleName(QStringLiteral("Subscriber has given consent"));
    date_input_->setAccessibleName(QStringLiteral("Opt-in date"));
    tag_widget_->setAccessibleName(QStringLiteral("Tags"));
    save_error_ = new QLabel(this);
    save_error_->setObjectName(QStringLiteral("save_error"));
    save_error_->setWordWrap(true);
    // Plain text keeps Qt from reading angle brackets in a message as markup.
    save_error_->setTextFormat(Qt::PlainText);
    save_error_->setStyleSheet(QStringLiteral("color: #e74c3c;"));
    save_error_->hide();

    form->addRow(QStringLiteral("Email*:"), field_with_error(email_input_, email_error_));
    form->addRow(QStringLiteral("Name*:"), field_with_error(name_input_, name_error_));
    form->addRow(QStringLiteral("Tags:"), tag_widget_);
    form->addRow(QStringLiteral("Consent:"), consent_box_);
    form->addRow(QStringLiteral("Opt-in Date:"), date_input_);
    form->addRow(save_error_);

    // textChanged also fires for text set by code, so set_email() and set_name() clear old
    // messages too.
    connect(email_input_, &QLineEdit::textChanged, email_error_, &QLabel::hide);
    connect(name_input_, &QLineEdit::textChanged, name_error_, &QLabel::hide);
    for (QLineEdit* input : {email_input_, name_input_})
        connect(input, &QLineEdit::textChanged, save_error_, &QLabel::hide);
    connect(date_input_, &QDateTimeEdit::dateTimeChanged, save_error_, &QLabel::hide);
    connect(consent_box_, &QCheckBox::toggled, save_error_, &QLabel::hide);
}

// For failures found while saving, which validate() could not tie to one field.
void SubscriberForm::show_save_error(const QString& text) {
    save_error_->setText(text);
    save_error_->show();
}

// Stacks the input over its error label in one widget that fills a single form row. The label
// starts hidden and takes up no room until show_error() is called.
QWidget* SubscriberForm::field_with_error(QLineEdit* input, QLabel* error) {
    auto* field = new QWidget(this);
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    error->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(text_tone_colour(TextTone::ERROR).name()).arg(scaled(11)));
    error->hide();
    column->addWidget(input);
    column->addWidget(error);
    return field;
}

void SubscriberForm::show_error(QLabel* label, const QString& text) {
    label->setText(text);
    label->show();
}

// Checks email and name independently, so both messages can appear in one pass. The taken check is
// optional and runs last, for an address that is present and well formed; it gets the same trimmed
// lowercase form that email() returns.
bool SubscriberForm::validate(const std::function<bool(const QString&)>& is_taken, const QString& taken_message) {
    // Minutes may have passed since the dialog opened.
    date_input_->setMaximumDateTime(std::max(utc_now(), date_input_->maximumDateTime()));
    bool ok = true;
    const QString address = email_input_->text().trimmed();
    if (address.isEmpty()) {
        show_error(email_error_, QStringLiteral("Email is required"));
        ok = false;
    } else if (!EmailAddressRule::matches(address.toLower())) {
        show_error(email_error_, QStringLiteral("Invalid email format"));
        ok = false;
    } else if (is_taken && is_taken(address.toLower())) {
        show_error(email_error_, taken_message);
        ok = false;
    }
    if (name_input_->text().trimmed().isEmpty()) {
        show_error(name_error_, QStringLiteral("Name is required"));
        ok = false;
    }
    return ok;
}

QString SubscriberForm::email() const {
    return email_input_->text().trimmed().toLower();
}

QString SubscriberForm::name() const {
    return name_input_->text().trimmed();
}

bool SubscriberForm::consent_given() const {
    return consent_box_->isChecked();
}

// Without consent there is no date, whatever the field shows.
std::optional<QDateTime> SubscriberForm::consent_date() const {
    if (!consent_box_->isChecked())
        return std::nullopt;
    QDateTime value = date_input_->dateTime();
    // Labels the time as UTC without shifting it: 14:30 in the field stays 14:30. A conversion
    // could move it by the local offset.
    value.setTimeSpec(Qt::UTC); // the input shows naive UTC
    return value;
}

QStringList SubscriberForm::selected_tags() const {
    return tag_widget_->get_selected_tags();
}

void SubscriberForm::set_email(const QString& email) {
    email_input_->setText(email);
}

void SubscriberForm::set_name(const QString& name) {
    name_input_->setText(name);
}

// Raising the limit has to come before setting the date, because the field cuts a value beyond its
// maximum. An invalid date changes neither the limit nor the field.
void SubscriberForm::set_consent(bool given, const QDateTime& date) {
    consent_box_->setChecked(given);
    // A stored date from the future stays visible as it is, not silently changed.
    if (date.isValid() && date > date_input_->maximumDateTime())
        date_input_->setMaximumDateTime(date);
    date_input_->setDateTime(date);
}

} // namespace brevlon
