/*
 * Builds the main window, keeps it in step with theme and font changes, and shuts it down in
 * order. The constructor opens one database session, on which the repositories, the segment
 * service and the page loader all work. The navigation panel leads: selecting a row emits a
 * signal, and its handler switches the page stack, unless the Settings page refuses to be left.
 * closeEvent asks its questions first and only then stops the scheduler, saves the geometry and
 * closes the session.
 */
#include "ui/MainWindow.h"

#include "database/Database.h"
#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberPageQuery.h"
#include "repositories/SubscriberRepository.h"
#include "services/FirstRunCheck.h"
#include "services/SettingsManager.h"
#include "services/scheduler/ScheduledCampaignSender.h"
#include "services/segmentation/SegmentService.h"
#include "ui/NavigationPanel.h"
#include "ui/settings/SettingsView.h"
#include "ui/subscribers/SubscriberListView.h"
#include "ui/subscribers/SubscriberPageView.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLockFile>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.main_window"));

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // Comes first because the three objects below are built on it. The class also declares
    // session_ before them, so it is destroyed after them.
    session_ = Database::get_session();
    subscribers_ = std::make_unique<SubscriberRepository>(*session_);
    campaigns_ = std::make_unique<CampaignRepository>(*session_);
    segments_ = std::make_unique<SegmentService>(*session_);

    setWindowTitle(QStringLiteral("Non-Profit Brevlon"));
    update_minimum_size();
    build_layout();
    build_menus();
    build_status_bar();
    // Connected after build_layout, since both handlers use navigation_, which is null until then.
    connect(&get_theme_manager(), &ThemeManager::theme_changed, this, &MainWindow::on_theme_changed);
    connect(&get_theme_manager(), &ThemeManager::font_size_changed, this, &MainWindow::follow_font_size);
    install_context_help();

    // The designed size grows with the font; without a saved size it must
    // still fit the screen, or Save is off it at the largest fonts.
    QSize first_size(scaled(1280), scaled(800));
    // boundedTo takes the smaller value for each side: 1920 x 1200 on a screen with 1366 x 728
    // available becomes 1366 x 728. Without any screen the designed size stays.
    if (const QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen())
        first_size = first_size.boundedTo(display->availableSize());
    get_settings_manager().restore_window_geometry(this, QString::fromLatin1(GEOMETRY_ID), first_size.width(),
                                                   first_size.height());

    // The filter bar above the list supplies the search and the other conditions.
    subscriber_view_->set_data_loader([this](int page, int page_size, const QString&) {
        // The filter is read at each load, not once here, so a reload picks up the conditions set
        // at that moment.
        return SubscriberPageQuery(*session_).load(page, page_size, subscriber_page_->filter());
    });
    // The loader has to be set before this first load.
    subscriber_view_->load_page(0);
    update_status_bar();
    // Of the two follow-ups below at most one is queued: the wizard when it is due, otherwise the
    // overdue check once setup is complete. The timers let the constructor return before a dialog
    // can open, and with this as context they do not fire into a destroyed window.
    start_campaign_scheduler();
    if (FirstRunCheck::wizard_due(get_settings_manager()))
        QTimer::singleShot(100, this, &MainWindow::run_getting_started_wizard);
    else if (get_settings_manager().is_setup_complete())
        QTimer::singleShot(500, this, &MainWindow::check_overdue_campaigns);
    logger.info(QStringLiteral("MainWindow initialized"));
}

// Covers a window destroyed without a close event. After a normal close both calls run a second
// time, so each must tolerate being repeated.
MainWindow::~MainWindow() {
    stop_campaign_scheduler();
    close_help();
}

void MainWindow::build_layout() {
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    splitter_ = new QSplitter(Qt::Horizontal, central);
    navigation_ = new NavigationPanel(splitter_);
    // A page larger than the window (large fonts on a small screen) scrolls
    // instead of being squeezed until its texts are cut.
    auto* page_scroll = new QScrollArea(splitter_);
    page_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page stack fill the view and scroll only when its minimum size is larger.
    page_scroll->setWidgetResizable(true);
    views_ = new QStackedWidget(page_scroll);
    page_scroll->setWidget(views_);
    // Adding both in this order fixes the indexes used below: navigation is 0, the pages are 1.
    splitter_->addWidget(navigation_);
    splitter_->addWidget(page_scroll);
    // Extra width goes to the pages; the navigation keeps its own when the window is resized.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // 220 and 1060 add up to the designed window width of 1280.
    splitter_->setSizes({scaled(220), scaled(1060)});
    layout->addWidget(splitter_);
    setCentralWidget(central);

    // The pages are added before the signals are connected, so filling the stack runs neither
    // handler.
    build_pages();
    // The scroll area sizes to the page shown, not to the largest of them.
    const auto size_to_current = [this](int current) {
        // A page with the Ignored policy adds nothing to the stack's size hint, so each switch
        // sets the policy of every page again.
        for (int index = 0; index < views_->count(); ++index) {
            const auto policy = index == current ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            views_->widget(index)->setSizePolicy(policy, policy);
        }
        views_->updateGeometry();
    };
    connect(views_, &QStackedWidget::currentChanged, this, size_to_current);
    // The first page was shown before the connection existed, so its sizes are set by hand.
    size_to_current(views_->currentIndex());
    connect(navigation_, &NavigationPanel::row_changed, this, [this](int row) {
        // The row number is used directly as the stack index, so navigation rows and pages must
        // keep the same order.
        if (row == views_->currentIndex())
            return;
        // On other pages the cast gives null and no question is asked.
        if (auto* settings_view = qobject_cast<SettingsView*>(views_->currentWidget());
            settings_view && !settings_view->confirm_leave()) {
            // Staying: the entry of the page still shown is selected again.
            const QSignalBlocker quiet(navigation_);
            navigation_->select_row(views_->currentIndex());
            return;
        }
        views_->setCurrentIndex(row);
    });
    // The first page added is already current in the stack; if that is index 0, the handler
    // returns at once and only the row is marked.
    navigation_->select_row(VIEW_SUBSCRIBERS);
    navigation_->apply_theme(get_theme_manager().get_theme());
}

void MainWindow::build_status_bar() {
    count_label_ = new QLabel(this);
    statusBar()->addPermanentWidget(count_label_);
}

// Goes through the navigation so that the row and the page stay together. The Settings page may
// refuse to be left, so check current_view() when the switch matters.
void MainWindow::_switch_view(int index) {
    navigation_->select_row(index);
}

int MainWindow::current_view() const {
    return views_->currentIndex();
}

// Both counts are queried from the repository on each call. If a query fails, the old text stays
// and the error is only logged, so the calling command still finishes.
void MainWindow::update_status_bar() {
    try {
        count_label_->setText(QStringLiteral("Subscribers: %1 total, %2 active")
                                  .arg(subscribers_->count())
                                  .arg(subscribers_->count_consented()));
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to update status bar: %1").arg(QString::fromUtf8(e.what())));
    }
}

void MainWindow::show_status(const QString& message, int timeout_ms) {
    statusBar()->showMessage(message, timeout_ms);
}

void MainWindow::reload_subscribers() {
    subscriber_view_->refresh();
    update_status_bar();
}

void MainWindow::bring_to_front() {
    activateWindow();
    raise();
}

void MainWindow::on_theme_changed(ThemeMode mode) {
    logger.info(QStringLiteral("Theme changed to: %1").arg(theme_mode_value(mode)));
    navigation_->apply_theme(mode);
}

void MainWindow::update_minimum_size() {
    // With 1366 x 728 available, a wanted minimum of 1024 x 768 becomes 1024 x 728.
    QSize wanted(scaled(1024), scaled(768));
    if (const QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(display->availableSize());
    setMinimumSize(wanted);
}

void MainWindow::follow_font_size() {
    update_minimum_size();
    // The navigation's padding and margins go through scaled().
    navigation_->apply_theme(get_theme_manager().get_theme());
    // Layouts keep the size hints of the old font until told: buttons would
    // keep their old width and cut their text.
    for (QWidget* widget : findChildren<QWidget*>()) {
        // The hints are dropped for every descendant, because a parent layout computes its size
        // from those of its children.
        widget->updateGeometry();
        if (QLayout* layout = widget->layout())
            layout->invalidate();
    }
}

// Both questions come before any shutdown step. A refusal at either leaves the window open with
// its scheduler and session still running.
void MainWindow::closeEvent(QCloseEvent* event) {
    // Searches the whole stack, so the Settings page is asked even when another page is shown.
    if (auto* settings_view = views_->findChild<SettingsView*>(); settings_view && !settings_view->confirm_leave()) {
        event->ignore();
        return;
    }
    if (!confirm_close_for_schedules()) {
        event->ignore();
        return;
    }
    stop_campaign_scheduler();
    SettingsManager& settings = get_settings_manager();
    settings.save_window_geometry(this, QString::fromLatin1(GEOMETRY_ID));
    settings.sync();
    // A running IMAP test must not report into a closed window.
    if (auto* settings_view = views_->findChild<SettingsView*>())
        settings_view->cleanup();
    // A second close event finds the session closed and skips this. An error is logged and the
    // close goes on, since an exception must not leave a Qt event handler.
    if (session_ && session_->is_open()) {
        try {
            session_->close();
            logger.info(QStringLiteral("Database session closed"));
        } catch (const std::exception& e) {
            logger.error(QStringLiteral("Error closing database session: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    // A detached guide is a window of its own and would keep the process running.
    close_help();
    logger.info(QStringLiteral("MainWindow closing"));
    // With Qt's default setting, closing the last window ends the event loop that start waits in.
    event->accept();
}

} // namespace brevlon
