/*
 * Shows which database file is in use and explains how to move it. The constructor turns the given
 * path into a clean absolute one, which the label, the log line and database_path() share. The
 * step takes no input, so it is valid at once and its data is constant.
 */
#include "ui/wizards/DatabaseStep.h"

#include "utils/Logger.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.getting_started"));

// A relative path is resolved against the working directory, and cleanPath() removes parts such as
// "..": "data/../app.db" becomes app.db in that directory. This works on the text alone, so the
// file need not exist yet.
DatabaseStep::DatabaseStep(const QString& database_path, QWidget* parent)
    : BaseWizardStep(QStringLiteral("Database"), QStringLiteral("Configure your database location"), false, parent),
      database_path_(QDir::cleanPath(QDir(database_path).absolutePath())) {
    add_heading(QStringLiteral("Database Setup"));
    add_description(QStringLiteral("Velmora Brevlon stores your subscriber data in a local SQLite database. "
                                   "This is the file in use:"));
    auto* path = new QLabel(QStringLiteral("  Location: ") + QDir::toNativeSeparators(database_path_), this);
    path->setObjectName(QStringLiteral("database_location"));
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content_layout()->addWidget(path);
    auto* move = new QLabel(QStringLiteral("To keep the database somewhere else, set DB_PATH in the environment or in "
                                           "a .env file in the folder the application starts in (your home folder "
                                           "when started from the menu), then start it again."),
                            this);
    move->setWordWrap(true);
    move->setStyleSheet(muted_style(11));
    content_layout()->addWidget(move);

    auto* about = new QGroupBox(QStringLiteral("About Your Data"), this);
    auto* about_layout = new QVBoxLayout(about);
    // The lines are read as Latin-1, so they must keep to that character set. The bullet lies
    // outside it and comes from a QStringLiteral instead.
    for (const char* line :
         {"Your data is stored locally - we never send it to external servers",
          "The database file can be backed up like any other file", "Back it up while the application is closed"}) {
        auto* label = new QLabel(QStringLiteral("• ") + QString::fromLatin1(line), about);
        label->setWordWrap(true);
        about_layout->addWidget(label);
    }
    content_layout()->addWidget(about);
    content_layout()->addStretch();
    set_valid(true);
}

// Only logs the path; nothing is written, so it cannot fail.
bool DatabaseStep::save() {
    logger.info(QStringLiteral("Database location configured: %1").arg(database_path_));
    return true;
}

// The answer is fixed, because the user cannot choose another file here. The path in use is
// available from database_path().
QVariantMap DatabaseStep::get_data() const {
    return {{QStringLiteral("use_default"), true}, {QStringLiteral("custom_path"), QVariant()}};
}

} // namespace brevlon
