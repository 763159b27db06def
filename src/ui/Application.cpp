/*
 * Takes the program from process start to the end of the event loop. run sets the identity and
 * logging, checks Qt and the display, and creates the QApplication; start then claims the
 * database, opens it, recovers interrupted sends and shows the window. Problems found before the
 * QApplication exists can go only to the log or stderr, while database problems after it also get
 * a message box. Two file-level strings carry the log path and the reason for a database failure
 * to those boxes.
 */
#include "ui/Application.h"

#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/DatabaseFileCheck.h"
#include "database/Engine.h"
#include "services/sending/InterruptedSendRecovery.h"
#include "services/smtp/MailLibraries.h"
#include "ui/MainWindowFactory.h"
#include "utils/AppPaths.h"
#include "utils/AppVersion.h"
#include "utils/Logger.h"
#include "utils/LoggingConfig.h"
#include "utils/StreamLogHandler.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QStyleFactory>

#include <cstdio>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("main"));

namespace {
QString database_problem; // why the database could not be opened, for the error box
QString log_file;         // where the log is written, when it is
} // namespace

// Only the first call has an effect; a later call with another level is ignored.
void Application::setup_logging(const char* level_name) {
    static bool configured = false;
    if (configured)
        return;
    // Set before the handlers are added, so a call that fails part way cannot lead to a second
    // console handler and doubled lines.
    configured = true;
    // An unknown level name falls back to Info.
    const LogLevel level = log_level_from_name(QString::fromLatin1(level_name)).value_or(LogLevel::Info);
    Logger::set_root_level(level);
    Logger::add_handler(std::make_shared<StreamLogHandler>(stdout, level, format_console_line));
    // A copy on disk: a window started from the desktop has no terminal.
    try {
        // A failure here leaves the program running with console output only. The console handler
        // is already in place, so the warning below has somewhere to go, and log_file stays empty
        // because it is set last.
        const LoggingConfig config(QString::fromLatin1(level_name), AppPaths::log_dir());
        Logger::add_handler(config.create_file_handler());
        log_file = QFileInfo(config.log_file_path()).absoluteFilePath();
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("No log file: %1").arg(QString::fromUtf8(e.what())));
    }
}

QString Application::log_file_path() {
    return log_file;
}

bool Application::validate_environment() {
    // The first test covers the Qt headers used for the build, the second the library loaded at
    // run time, by the first character of its version: "5.15.2" starts with '5' and is refused.
    if (QT_VERSION < QT_VERSION_CHECK(6, 4, 0) || qVersion()[0] < '6') {
        logger.error(QStringLiteral("Qt 6.4 or newer is required, found %1").arg(QString::fromLatin1(qVersion())));
        return false;
    }
    logger.info(QStringLiteral("Environment validation passed"));
    return true;
}

bool Application::has_display() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // QT_QPA_PLATFORM counts even when it is empty, because a platform such as offscreen needs no
    // display server. The other two must have a value. Without this check the QApplication
    // constructor would abort the process when it finds no display.
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariable("DISPLAY").isEmpty() ||
           !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
#else
    return true;
#endif
}

bool Application::initialize_database() {
    // Drops the reason left by an earlier call, so the error box cannot show an old one.
    database_problem.clear();
    try {
        DatabaseConfig config;
        if (!config.validate())
            throw std::runtime_error("database directory could not be created");
        // Checked before anything is written: a read-only or foreign file
        // must be left as it is.
        if (const std::optional<QString> problem =
                DatabaseFileCheck::problem(Engine::path_from_url(Engine::effective_url())))
            throw std::runtime_error(problem->toStdString());
        logger.info(QStringLiteral("Using database file: %1")
                        .arg(QFileInfo(Engine::path_from_url(Engine::effective_url())).absoluteFilePath()));
        Engine::instance();
        Database::create_all_tables();
        // This failure throws nothing, so database_problem stays empty and start shows its general
        // sentence instead.
        if (!Database::verify_connection()) {
            logger.error(QStringLiteral("Database connection verification failed"));
            return false;
        }
        logger.info(QStringLiteral("Database initialized successfully"));
        return true;
    } catch (const std::exception& e) {
        // The throws above end here too, so each of them supplies the reason that start puts in
        // the error box.
        database_problem = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Failed to initialize database: %1").arg(database_problem));
        return false;
    }
}

int Application::run(int argc, char* argv[]) {
    set_identity();
    setup_logging("INFO");
    logger.info(QStringLiteral("Starting Non-Profit Brevlon v%1 (built %2)")
                    .arg(QString::fromLatin1(app_version::VERSION), QString::fromLatin1(app_version::BUILD_DATE)));
    if (!log_file.isEmpty())
        logger.info(QStringLiteral("Log file: %1").arg(log_file));
    if (!validate_environment()) {
        logger.error(QStringLiteral("Environment validation failed"));
        return 1;
    }
    if (!has_display()) {
        // Goes to stderr because no message box can open without a display.
        std::fprintf(stderr, "Non-Profit Brevlon needs a graphical display (set DISPLAY or WAYLAND_DISPLAY).\n");
        return 1;
    }
    // Mail libraries keep global state that must exist before any thread starts.
    MailLibraries::initialize();
    try {
        // Qt accepts this only before the application object exists. PassThrough keeps fractional
        // factors: a screen at 150 % is drawn at 1.5, not rounded.
        QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
        QApplication app(argc, argv);
        configure_application();
        return start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Fatal error: %s\n", e.what());
        return 1;
    }
}

void Application::set_identity() {
    QCoreApplication::setApplicationName(QStringLiteral("Non-Profit Brevlon"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(app_version::VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
}

void Application::configure_application() {
    // Repeats the values run has already set, so this method also gives the identity when it is
    // called without run.
    set_identity();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.Brevlon"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.velmora.Brevlon.png")));
    // QApplication takes ownership of the style object.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

int Application::start() {
    // Held while the window is open: a second instance on the same database
    // would send the same campaign alongside this one. It is refused before
    // it touches the file.
    QString database_path;
    try {
        // When this throws, the path stays empty, file_database is false and no lock is tried.
        database_path = Engine::path_from_url(Engine::effective_url());
    } catch (const std::exception&) {
        // Reported by the database set-up below.
    }
    // An unusable path takes no lock either: the database set-up below says why.
    const bool file_database = !database_path.isEmpty() && !DatabaseFileCheck::problem(database_path);
    // Must stay in the scope of the whole function: the claim has to last until the event loop
    // returns.
    InterruptedSendRecovery send_recovery(database_path);
    // A claim can fail for two reasons. Held by another window, it ends the start here, before
    // initialize_database opens or creates anything. Failing otherwise, for example because the
    // folder does not exist yet, it lets the start go on, and the claim is tried again after the
    // database set-up.
    if (file_database && !send_recovery.claim() && send_recovery.held_elsewhere()) {
        logger.error(QStringLiteral("Database %1 is already open in another window").arg(database_path));
        QMessageBox::critical(nullptr, QStringLiteral("Database Error"),
                              QStringLiteral("This database is already open in another window:\n%1\n\n"
                                             "Close the other window first.")
                                  .arg(QDir::toNativeSeparators(QFileInfo(database_path).absoluteFilePath())));
        return 1;
    }
    if (!initialize_database()) {
        const QString where =
            log_file.isEmpty() ? QStringLiteral("Details are in the log.")
                               : QStringLiteral("Details are in the log: %1").arg(QDir::toNativeSeparators(log_file));
        QMessageBox::critical(nullptr, QStringLiteral("Database Error"),
                              QStringLiteral("Failed to initialize the database.\n\n%1\n\n%2")
                                  .arg(database_problem.isEmpty() ? QStringLiteral("The database could not be opened.")
                                                                  : database_problem,
                                       where));
        return 1;
    }

    // The folder may only now exist, so the lock is taken again here.
    if (file_database && send_recovery.claim())
        send_recovery.recover(*Database::get_session());

    MainWindowFactory::apply_accessibility_settings();
    logger.info(QStringLiteral("Accessibility settings applied"));

    logger.info(QStringLiteral("Creating main window"));
    // The MainWindow constructor opens a session, loads the first subscriber page and starts the
    // campaign scheduler. The tables must therefore exist, and interrupted sends must have been
    // recovered, before this point.
    auto window = MainWindowFactory::create();
    window->show();
    logger.info(QStringLiteral("Application ready"));
    // The event loop's result travels back through run as the exit status.
    return QApplication::exec();
}

} // namespace brevlon
