// Menu bar of the main window.
#include "database/Engine.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "utils/AppVersion.h"
#include "utils/Logger.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.main_window"));

// The menu owns the new action. An empty key sequence gives it no shortcut, and an empty tip is
// left unset.
QAction* MainWindow::add_action(QMenu* menu, const QString& text, const QKeySequence& shortcut,
                                const QString& status_tip) {
    QAction* action = menu->addAction(text);
    action->setShortcut(shortcut);
    if (!status_tip.isEmpty())
        action->setStatusTip(status_tip);
    return action;
}

// Fills the menu bar from left to right, keeps each action in actions_ and connects it to its
// handler. It is meant to run once: a second call would add all menus again and overwrite the
// stored pointers. Shortcuts must stay unique across the menus, since Qt treats a duplicate as
// ambiguous and triggers neither action.
void MainWindow::build_menus() {
    QMenuBar* bar = menuBar();
    // A reference, so the assignments below fill the window's own member.
    MainWindowActions& a = actions_;

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    a.import_subscribers =
        add_action(file, QStringLiteral("&Import Subscribers..."), QKeySequence(QStringLiteral("Ctrl+I")),
                   QStringLiteral("Import subscribers from CSV file"));
    a.export_subscribers =
        add_action(file, QStringLiteral("&Export Subscribers..."), QKeySequence(QStringLiteral("Ctrl+E")),
                   QStringLiteral("Export subscribers to CSV file"));
    // The lambda drops the checked flag of triggered() and calls the import with its default
    // argument, so the wizard starts without a preset file. The first-run wizard uses the same
    // method with a file name.
    connect(a.import_subscribers, &QAction::triggered, this, [this] { import_subscribers(); });
    connect(a.export_subscribers, &QAction::triggered, this, &MainWindow::export_subscribers);
    file->addSeparator();
    a.exit = add_action(file, QStringLiteral("E&xit"), QKeySequence(QStringLiteral("Ctrl+Q")),
                        QStringLiteral("Exit the application"));
    // Leaving through close() sends the same close event as the window's own close button, so both
    // ways out are treated alike.
    connect(a.exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    a.add_subscriber = add_action(edit, QStringLiteral("&Add Subscriber..."), QKeySequence(QStringLiteral("Ctrl+N")),
                                  QStringLiteral("Add a new subscriber"));
    connect(a.add_subscriber, &QAction::triggered, this, &MainWindow::add_subscriber);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // The position of a row is the view index passed to _switch_view, so the rows must keep the
    // order in which build_pages adds the pages. The row at index 2 is "Segments" with Ctrl+3 and
    // opens the third page. The mnemonics G and E avoid a second S in this menu.
    const std::array<std::pair<const char*, const char*>, 5> views{{{"&Subscribers", "Ctrl+1"},
                                                                    {"&Campaigns", "Ctrl+2"},
                                                                    {"Se&gments", "Ctrl+3"},
                                                                    {"&Analytics", "Ctrl+4"},
                                                                    {"S&ettings", "Ctrl+,"}}};
    // The row count must match the size of the views array in MainWindowActions, which is indexed
    // with the same i.
    for (int i = 0; i < static_cast<int>(views.size()); ++i) {
        a.views[i] = add_action(view, QString::fromLatin1(views[i].first),
                                QKeySequence(QString::fromLatin1(views[i].second)), QString());
        // The index is captured by value, because the loop variable no longer exists when the
        // action is triggered.
        connect(a.views[i], &QAction::triggered, this, [this, i] { _switch_view(i); });
    }

    QMenu* campaign = bar->addMenu(QStringLiteral("&Campaign"));
    // Takes Shift as well, since Ctrl+N already belongs to Add Subscriber.
    a.new_campaign =
        add_action(campaign, QStringLiteral("&New Campaign..."), QKeySequence(QStringLiteral("Ctrl+Shift+N")),
                   QStringLiteral("Create a new email campaign"));
    connect(a.new_campaign, &QAction::triggered, this, &MainWindow::new_campaign);

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    a.process_unsubscribes =
        add_action(tools, QStringLiteral("Process &Unsubscribe Requests..."), QKeySequence(),
                   QStringLiteral("Process email-based unsubscribe requests and update consent status"));
    connect(a.process_unsubscribes, &QAction::triggered, this, &MainWindow::process_unsubscribes);
    tools->addSeparator();
    a.manage_tags =
        add_action(tools, QStringLiteral("Manage &Tags..."), QKeySequence(), QStringLiteral("Manage subscriber tags"));
    connect(a.manage_tags, &QAction::triggered, this, &MainWindow::manage_tags);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    a.getting_started = add_action(help, QStringLiteral("&Getting Started Wizard..."), QKeySequence(),
                                   QStringLiteral("Run the Getting Started wizard"));
    connect(a.getting_started, &QAction::triggered, this, &MainWindow::run_getting_started_wizard);
    help->addSeparator();
    a.user_guide = add_action(help, QStringLiteral("&User Guide"), QKeySequence(Qt::Key_F1),
                              QStringLiteral("Open the User Guide"));
    // Without a section the guide opens at the one that fits the active window. FAQ and
    // Troubleshooting below name a fixed section instead, which must exist in the guide under that
    // id.
    connect(a.user_guide, &QAction::triggered, this, [this] { show_user_guide(); });
    a.faq = add_action(help, QStringLiteral("&FAQ"), QKeySequence(), QStringLiteral("Frequently asked questions"));
    connect(a.faq, &QAction::triggered, this, [this] { show_user_guide(QStringLiteral("faq")); });
    a.troubleshooting = add_action(help, QStringLiteral("&Troubleshooting"), QKeySequence(),
                                   QStringLiteral("Troubleshooting common issues"));
    connect(a.troubleshooting, &QAction::triggered, this,
            [this] { show_user_guide(QStringLiteral("troubleshooting")); });
    help->addSeparator();
    a.whats_new = add_action(help, QStringLiteral("What's &New..."), QKeySequence(),
                             QStringLiteral("See what's new in this version"));
    help->addSeparator();
    a.about = add_action(help, QStringLiteral("&About"), QKeySequence(), QStringLiteral("About Non-Profit Brevlon"));
    connect(a.about, &QAction::triggered, this, &MainWindow::show_about);

    connect(a.whats_new, &QAction::triggered, this, &MainWindow::show_whats_new);
    // F1 reaches the guide from every window of the application; modal
    // dialogs are handled in eventFilter (MainWindowHelp.cpp).
    a.user_guide->setShortcutContext(Qt::ApplicationShortcut);
}

// Shows the version together with the database and log file in use, which helps a user to find
// both on disk.
void MainWindow::show_about() {
    // An empty path means that there is no log file, and is shown as "none (console only)".
    const QString log = Application::log_file_path();
    // Made absolute, so a relative database path still tells the user the full location.
    const QString database = QFileInfo(Engine::instance().path()).absoluteFilePath();
    // The text is HTML, so both paths are escaped: a folder called "R&D" would otherwise be read
    // as markup. All four values go into one arg() call, which replaces the placeholders in a
    // single pass. With chained calls, a path that contains "%4" would itself be taken for a
    // placeholder.
    QMessageBox::about(this, QStringLiteral("About Non-Profit Brevlon"),
                       QStringLiteral("<h2>Non-Profit Brevlon</h2>"
                                      "<p>Version %1 (built %2)</p>"
                                      "<p>A free, privacy-first email marketing tool for nonprofits.</p>"
                                      "<p>All subscriber data is stored locally on your computer.</p>"
                                      "<p>Database: %3<br>Log file: %4</p>")
                           .arg(QString::fromLatin1(app_version::VERSION), QString::fromLatin1(app_version::BUILD_DATE),
                                QDir::toNativeSeparators(database).toHtmlEscaped(),
                                log.isEmpty() ? QStringLiteral("none (console only)")
                                              : QDir::toNativeSeparators(log).toHtmlEscaped()));
}

} // namespace brevlon
