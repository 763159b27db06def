/*
 * Shows a fixed introduction to the wizard: a title, what will be set up, and a time estimate. All
 * of it is built in the constructor, nothing is entered, and the step is therefore valid from the
 * start.
 */
#include "ui/wizards/WelcomeStep.h"

#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.getting_started"));

WelcomeStep::WelcomeStep(QWidget* parent)
    : BaseWizardStep(QStringLiteral("Welcome"), QStringLiteral("Introduction to the setup wizard"), false, parent) {
    QVBoxLayout* layout = content_layout();
    auto* title = new QLabel(QStringLiteral("Welcome to Velmora Brevlon!"), this);
    title->setObjectName(QStringLiteral("welcome_title"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(24)));
    layout->addWidget(title);

    auto* intro = new QLabel(QStringLiteral("This wizard will help you set up your email management system in just a "
                                            "few minutes. We'll guide you through:"),
                             this);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    intro->setStyleSheet(QStringLiteral("font-size: %1px;").arg(scaled(14)));
    layout->addWidget(intro);

    // The numbers leave out this page, so they are one lower than the step numbers in the class
    // comments: the sender page is "3." here but step 4 there. The text is not derived from the
    // real steps and must be edited by hand when they change.
    const QList<std::pair<QString, QString>> items{
        {QStringLiteral("1. Database Setup"), QStringLiteral("Initialize your subscriber database")},
        {QStringLiteral("2. Email Configuration"), QStringLiteral("Configure your email provider settings")},
        {QStringLiteral("3. Sender Information"), QStringLiteral("Set up your sender name and email")},
        {QStringLiteral("4. Import Subscribers"), QStringLiteral("Optionally import your existing contacts")},
    };
    for (const auto& [heading, line] : items) {
        auto* item_title = new QLabel(heading, this);
        item_title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(14)));
        auto* item_line = new QLabel(line, this);
        item_line->setStyleSheet(muted_style(12));
        layout->addWidget(item_title);
        layout->addWidget(item_line);
    }
    // Takes up the spare height, which keeps the estimate at the bottom edge.
    layout->addStretch();
    auto* estimate = new QLabel(QStringLiteral("Estimated time: 5-10 minutes"), this);
    estimate->setAlignment(Qt::AlignCenter);
    // The italic rule is appended directly, so the text from muted_style() has to end its last
    // declaration with a semicolon.
    estimate->setStyleSheet(muted_style(12) + QStringLiteral(" font-style: italic;"));
    layout->addWidget(estimate);
    // No field here could trigger a later validity check, so it is set once.
    set_valid(true);
}

bool WelcomeStep::save() {
    logger.info(QStringLiteral("Welcome step completed"));
    return true;
}

} // namespace brevlon
