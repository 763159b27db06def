/*
 * Shows one subscriber in a form, tells whether the user changed anything, and on Save passes the
 * values on in a signal. set_subscriber_data fills the form and keeps a copy of the starting
 * values, against which has_changes compares the form when Cancel is clicked. on_save validates,
 * packs the form into an EditSubscriberData and emits it, then reads the outcome that the receiver
 * must have left through set_save_result during that emit. Only a reported success closes the
 * dialog.
 */
#include "ui/subscribers/EditSubscriberDialog.h"

#include "models/Subscriber.h"
#include "ui/subscribers/SubscriberForm.h"
#include "ui/subscribers/TagSelectionWidget.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.dialogs.edit_subscriber_dialog"));

namespace {

// Makes tag lists comparable regardless of case and order: "VIP", "News" and "news", "vip" both
// become "news", "vip". Repeated tags are kept, so they still count as a difference.
QStringList folded_sorted(const QStringList& tags) {
    QStringList out;
    for (const QString& tag : tags)
        out << tag.toLower();
    out.sort();
    return out;
}

} // namespace

EditSubscriberDialog::EditSubscriberDialog(Session& session, qint64 subscriber_id, QWidget* parent,
                                           DuplicateChecker is_duplicate)
    : WithContextHelp<WithGeometryPersistence<QDialog>>(parent), subscriber_id_(subscriber_id),
      is_duplicate_(std::move(is_duplicate)) {
    setWindowTitle(QStringLiteral("Edit Subscriber"));
    setModal(true);
    setMinimumWidth(scaled(400));
    auto* layout = new QVBoxLayout(this);
    // Never smaller than what it holds: with a fixed minimum alone, a
    // larger font or more tags would squeeze rows over each other.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->setSpacing(12);
    auto* id_label = new QLabel(QStringLiteral("Subscriber ID: %1").arg(subscriber_id), this);
    id_label->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(text_tone_colour(TextTone::MUTED).name()).arg(scaled(11)));
    layout->addWidget(id_label);
    form_ = new SubscriberForm(session, 8, this);
    form_->set_consent(false, utc_now());
    layout->addWidget(form_);
    auto* note = new QLabel(QStringLiteral("* Required fields"), this);
    note->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(text_tone_colour(TextTone::MUTED).name()).arg(scaled(11)));
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    save_button_ = buttons->button(QDialogButtonBox::Save);
    cancel_button_ = buttons->button(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &EditSubscriberDialog::on_save);
    // Only the Cancel button asks about unsaved changes; Escape and the close button do not.
    connect(cancel_button_, &QPushButton::clicked, this, &EditSubscriberDialog::on_cancel);
    _restore_geometry();
}

void EditSubscriberDialog::set_subscriber_data(const QString& email, const QString& name, bool consent_given,
                                               const std::optional<QDateTime>& consent_date, const QString& tags,
                                               const QDateTime& updated_at) {
    form_->set_email(email);
    form_->set_name(name);
    // The form needs some date, so a subscriber without a consent date gets the current time.
    form_->set_consent(consent_given, consent_date.value_or(utc_now()));
    initial_tags_ = Subscriber::split_tags(tags);
    form_->tag_widget()->set_selected_tags(initial_tags_);
    // has_changes compares these copies directly with what the form returns. They must therefore
    // be normalised the same way as the form's email() and name(), or an untouched form would
    // count as changed.
    initial_email_ = email.toLower();
    initial_name_ = name.trimmed();
    initial_consent_ = consent_given;
    original_updated_at_ = updated_at;
}

// The tag widget cannot show a tag it does not know, so the user cannot have unticked it, and
// leaving it out would lose it silently. For example, with initial tags "vip" and "old" and a
// widget that knows only "vip", unticking "vip" gives just "old".
QStringList EditSubscriberDialog::tags_to_store() const {
    QStringList tags = form_->selected_tags();
    for (const QString& tag : initial_tags_)
        if (!form_->tag_widget()->has_tag(tag))
            tags << tag;
    return tags;
}

bool EditSubscriberDialog::has_changes() const {
    return form_->email() != initial_email_ || form_->name() != initial_name_ ||
           form_->consent_given() != initial_consent_ || folded_sorted(tags_to_store()) != folded_sorted(initial_tags_);
}

void EditSubscriberDialog::on_save() {
    // Calling an empty std::function throws, so the checker is tested first; without one no
    // address counts as taken. The subscriber's id goes along so that the checker can leave out
    // this subscriber's own address.
    const auto taken = [this](const QString& email) { return is_duplicate_ && is_duplicate_(email, subscriber_id_); };
    if (!form_->validate(taken, QStringLiteral("Email already exists for another subscriber"))) {
        logger.debug(QStringLiteral("Form validation failed"));
        return;
    }
    EditSubscriberData data;
    data.id = subscriber_id_;
    data.email = form_->email();
    data.name = form_->name();
    data.consent_given = form_->consent_given();
    data.consent_date = form_->consent_date();
    data.tags = tags_to_store().join(QStringLiteral(", "));
    data.original_updated_at = original_updated_at_;
    logger.info(QStringLiteral("Updating subscriber: id=%1, email=%2").arg(subscriber_id_).arg(data.email));
    // Forgets the outcome of an earlier attempt, so a receiver that reports nothing now is treated
    // as a failed save.
    save_result_.reset();
    // The result is read right after this line, so the receiver has to be connected directly and
    // answer before it returns; a queued connection would answer too late.
    emit subscriber_updated(data);
    if (save_result_.value_or(false)) {
        accept(); // the window confirms in its status bar
    } else {
        // Stays open with what was typed, saying why.
        form_->show_save_error(save_error_text_.isEmpty() ? QStringLiteral("The subscriber could not be saved.")
                                                          : save_error_text_);
    }
}

// Asks only when something differs, with No as the default answer. Any answer but Yes returns to
// the form with the input intact.
void EditSubscriberDialog::on_cancel() {
    if (has_changes() &&
        QMessageBox::question(this, QStringLiteral("Unsaved Changes"),
                              QStringLiteral("You have unsaved changes. Are you sure you want to cancel?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    logger.debug(QStringLiteral("Edit cancelled, rolling back changes"));
    reject();
}

} // namespace brevlon
