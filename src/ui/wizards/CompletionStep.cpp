/*
 * Shows the closing page of the setup wizard: a greeting, four summary lines and fixed advice on
 * what to do next. The constructor creates the labels and fills them with the fallback texts
 * through set_summary({}). A later set_summary() call with the steps' data rewrites all four
 * lines, so it can be repeated whenever earlier steps change. The label texts are the only state,
 * and summary_lines() reads them back.
 */
#include "ui/wizards/CompletionStep.h"

#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "ui/wizards/EmailConfigStep.h"
#include "utils/Logger.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace brevlon {

// The database and email steps log under the same module name, so the messages of these wizard
// steps can be found together.
static const Logger logger = Logger::module(QStringLiteral("ui.wizards.getting_started"));

CompletionStep::CompletionStep(QWidget* parent)
    : BaseWizardStep(QStringLiteral("Complete"), QStringLiteral("Setup complete - review and finish"), false, parent) {
    auto* title = new QLabel(QStringLiteral("Setup Complete!"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: bold;")
                             .arg(text_tone_colour(TextTone::SUCCESS).name())
                             .arg(scaled(24)));
    content_layout()->addWidget(title);
    auto* intro = new QLabel(QStringLiteral("Congratulations! You've successfully set up Velmora Brevlon. You're ready "
                                            "to start managing your email subscribers."),
                             this);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    intro->setStyleSheet(QStringLiteral("font-size: %1px;").arg(scaled(14)));
    content_layout()->addWidget(intro);

    auto* summary = new QGroupBox(QStringLiteral("Configuration Summary"), this);
    summary->setObjectName(QStringLiteral("configuration_summary"));
    auto* summary_layout = new QVBoxLayout(summary);
    // Goes through the addresses of the four members so that one loop can create and assign each
    // label. The order here is the order on screen, and summary_lines() returns the same order.
    for (QLabel** line : {&database_line_, &email_line_, &sender_line_, &import_line_}) {
        *line = new QLabel(summary);
        (*line)->setTextFormat(Qt::PlainText);
        (*line)->setWordWrap(true);
        (*line)->setStyleSheet(QStringLiteral("font-size: %1px;").arg(scaled(12)));
        summary_layout->addWidget(*line);
    }
    content_layout()->addWidget(summary);

    auto* next = new QGroupBox(QStringLiteral("Next Steps"), this);
    auto* next_layout = new QVBoxLayout(next);
    const QList<std::pair<QString, QString>> items{
        {QStringLiteral("1. Add Subscribers"), QStringLiteral("Import or manually add your email contacts")},
        {QStringLiteral("2. Configure Email"), QStringLiteral("Set up your email provider if you haven't already")},
        {QStringLiteral("3. Send Emails"), QStringLiteral("Create and send your first email campaign")},
    };
    for (const auto& [heading, line] : items) {
        auto* item_title = new QLabel(heading, next);
        item_title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(12)));
        auto* item_line = new QLabel(line, next);
        item_line->setStyleSheet(muted_style(11));
        next_layout->addWidget(item_title);
        next_layout->addWidget(item_line);
    }
    content_layout()->addWidget(next);
    content_layout()->addStretch();
    auto* footer =
        new QLabel(QStringLiteral("Click 'Finish' to close the wizard and start using Velmora Brevlon."), this);
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(muted_style(12) + QStringLiteral(" font-style: italic;"));
    content_layout()->addWidget(footer);
    // Must come after the loop above, since it writes to all four labels. An empty map gives the
    // default location, no provider, no sender and a skipped import.
    set_summary({});
    // There is nothing to enter on this page, so it is valid from the start.
    set_valid(true);
}

// A missing step or key needs no check: value() returns an empty map or an invalid QVariant, whose
// toString() is empty, and each line then falls to its default text.
void CompletionStep::set_summary(const QMap<QString, QVariantMap>& steps) {
    const QVariantMap database = steps.value(QStringLiteral("database"));
    const QString db_path = database.value(QStringLiteral("database_path")).toString();
    database_line_->setText(db_path.isEmpty() ? QStringLiteral("Database: Default location")
                                              : QStringLiteral("Database: ") + QDir::toNativeSeparators(db_path));

    // The email step stores the text of its combo box as the provider, so it can be compared with
    // the step's own constants and shown as it is. Any other text, including an empty one, counts
    // as not configured.
    const QString provider = steps.value(QStringLiteral("email_config")).value(QStringLiteral("provider")).toString();
    const bool configured = provider == QLatin1String(EmailConfigStep::CHOICE_SENDGRID) ||
                            provider == QLatin1String(EmailConfigStep::CHOICE_SMTP);
    email_line_->setText(configured ? QStringLiteral("Email Provider: ") + provider
                                    : QStringLiteral("Email Provider: Not configured (can set later)"));

    // Both parts are needed: a name without an address still reads as not configured. The labels
    // are set to plain text, as the angle brackets around the address could otherwise be taken for
    // a markup tag.
    const QVariantMap sender = steps.value(QStringLiteral("sender"));
    const QString name = sender.value(QStringLiteral("sender_name")).toString();
    const QString email = sender.value(QStringLiteral("sender_email")).toString();
    sender_line_->setText(!name.isEmpty() && !email.isEmpty() ? QStringLiteral("Sender: %1 <%2>").arg(name, email)
                                                              : QStringLiteral("Sender: Not configured"));

    // An empty file name is what marks the import as skipped; there is no separate flag for it.
    const QString file = steps.value(QStringLiteral("import")).value(QStringLiteral("import_file")).toString();
    import_line_->setText(file.isEmpty() ? QStringLiteral("Import: Skipped")
                                         : QStringLiteral("Import: ") + QDir::toNativeSeparators(file));
}

// Returns what the labels show at this moment, so it follows the last set_summary() call.
QStringList CompletionStep::summary_lines() const {
    return {database_line_->text(), email_line_->text(), sender_line_->text(), import_line_->text()};
}

// Stores nothing and cannot fail: it only logs that the wizard was finished.
bool CompletionStep::save() {
    logger.info(QStringLiteral("Wizard completed successfully"));
    return true;
}

} // namespace brevlon
