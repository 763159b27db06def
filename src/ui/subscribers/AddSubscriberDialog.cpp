/*
 * Shows a subscriber form in a modal dialog and passes the entered data on through a signal. On
 * Save the form is validated, its values are copied into a SubscriberFormData, and
 * subscriber_added is emitted. The receiver answers through set_save_result(), and that answer
 * decides whether the dialog closes or stays open with an error.
 */
#include "ui/subscribers/AddSubscriberDialog.h"

#include "ui/subscribers/SubscriberForm.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.dialogs.add_subscriber_dialog"));

AddSubscriberDialog::AddSubscriberDialog(Session& session, QWidget* parent, DuplicateChecker is_duplicate)
    : WithContextHelp<WithGeometryPersistence<QDialog>>(parent), is_duplicate_(std::move(is_duplicate)) {
    setWindowTitle(QStringLiteral("Add Subscriber"));
    setModal(true);
    setMinimumSize(scaled(400), scaled(300));
    auto* layout = new QVBoxLayout(this);
    // Never smaller than what it holds: with a fixed minimum alone, a
    // larger font or more tags would squeeze rows over each other.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->setSpacing(scaled(12));
    layout->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
    form_ = new SubscriberForm(session, scaled(8), this);
    // A new subscriber starts with consent given, dated in UTC at the moment the dialog is built.
    form_->set_consent(true, utc_now());
    layout->addWidget(form_);
    auto* note = new QLabel(QStringLiteral("* Required fields"), this);
    note->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(text_tone_colour(TextTone::MUTED).name()).arg(scaled(11)));
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    save_button_ = buttons->button(QDialogButtonBox::Save);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &AddSubscriberDialog::on_save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    _restore_geometry();
}

void AddSubscriberDialog::set_email(const QString& email) {
    form_->set_email(email);
}

void AddSubscriberDialog::set_name(const QString& name) {
    form_->set_name(name);
}

void AddSubscriberDialog::on_save() {
    if (!form_->validate(is_duplicate_, QStringLiteral("Email already exists"))) {
        logger.debug(QStringLiteral("Form validation failed"));
        return;
    }
    SubscriberFormData data;
    data.email = form_->email();
    data.name = form_->name();
    data.consent_given = form_->consent_given();
    data.consent_date = form_->consent_date();
    // The tags travel as one string: "a" and "b" become "a, b".
    data.tags = form_->selected_tags().join(QStringLiteral(", "));
    logger.info(QStringLiteral("Adding subscriber: %1").arg(data.email));
    // Clears the answer to an earlier attempt, so that it cannot be taken for this one. The
    // receiver must call set_save_result() before the emit returns, which needs a direct
    // connection.
    save_result_.reset();
    emit subscriber_added(data);
    // No answer counts as a failure, so the dialog closes only after an explicit success.
    if (save_result_.value_or(false)) {
        accept(); // the window confirms in its status bar
    } else {
        // Stays open with what was typed, saying why.
        form_->show_save_error(save_error_text_.isEmpty() ? QStringLiteral("The subscriber could not be saved.")
                                                          : save_error_text_);
    }
}

} // namespace brevlon
