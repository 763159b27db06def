/*
 * Shows campaign figures for a range of days as cards, an engagement panel and tables, and turns
 * sync and rate cards on or off by whether a SendGrid key is stored. Showing the page, pressing
 * Refresh or pausing after a date change requests a refresh; a worker with its own session
 * computes the figures and the result comes back to the GUI thread to be drawn. refresh_metrics()
 * does the same work directly on the window's session. A generation number shared by both paths
 * keeps an older worker result from replacing newer figures.
 */
#include "ui/analytics/AnalyticsDashboard.h"

#include "analytics/DashboardQuery.h"
#include "database/Database.h"
#include "database/Session.h"
#include "services/CredentialStore.h"
#include "services/sending/EmailProvider.h"
#include "ui/analytics/CampaignListWidget.h"
#include "ui/analytics/DashboardCampaignTable.h"
#include "ui/analytics/EngagementPanel.h"
#include "ui/analytics/MetricCard.h"
#include "ui/analytics/PlainMessage.h"
#include "ui/common/FlowLayout.h"
#include "ui/common/NumberText.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("ui.analytics.dashboard"));

// The rate is already a percentage and is not multiplied: 12.34 gives "12.3%".
QString rate_text(double rate) {
    return QString::number(rate, 'f', 1) + QLatin1Char('%');
}

QString button_style(const char* colour, const char* hover) {
    return QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 4px; "
                          "padding: 6px 12px; } QPushButton:hover { background-color: %2; } "
                          "QPushButton:disabled { background-color: #95a5a6; }")
        .arg(QLatin1String(colour), QLatin1String(hover));
}

// "UTC+01:00" for the zone the days and hours are shown in.
QString local_zone_text() {
    // The sign is taken from the offset and the digits from its absolute value, so zones with part
    // hours come out right: -12600 seconds is 210 minutes, which gives "UTC-03:30". It is the
    // offset in force now, so it can differ from that of days across a clock change.
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

AnalyticsDashboard::AnalyticsDashboard(Session& session, ProviderSource provider, QWidget* parent)
    : QWidget(parent), session_(session), provider_(std::move(provider)) {
    // Read before anything else because apply_provider_status() depends on it; that call in turn
    // needs the widgets build_layout() creates.
    configured_ = read_configured();
    build_layout();
    apply_provider_status();
    // The figures are read when the page is first shown, not while the window starts.
    show_sync_status();
    // The banner's text size is in its sheet: again after a font change too.
    follow_scale(this, [this] { apply_theme(); });
}

// Without a provider the answer is false, and the stored credentials are not looked at.
bool AnalyticsDashboard::read_configured() const {
    const std::shared_ptr<EmailProvider> provider = provider_();
    return provider && provider->credentials().exists(CredentialType::SENDGRID_API_KEY);
}

void AnalyticsDashboard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The key may have been added or removed in the settings while the page was hidden. The status
    // is applied again only on a change, since it rewrites the cards' texts.
    if (const bool configured = read_configured(); configured != configured_) {
        configured_ = configured;
        apply_provider_status();
    }
    // Campaigns may have been sent since the page was last shown.
    request_refresh();
}

// Two rows, so the controls stay visible at large font sizes: the title
// with Help, then the range and the actions.
QWidget* AnalyticsDashboard::build_header() {
    auto* header = new QWidget(this);
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Analytics Dashboard"), header);
    set_scaled_font(title, 18, true);
    top->addWidget(title);
    top->addStretch();
    help_button_ = new QPushButton(QStringLiteral("Help"), header);
    help_button_->setToolTip(QStringLiteral("Open the User Guide"));
    help_button_->setStyleSheet(button_style("#2c3e50", "#1a252f"));
    top->addWidget(help_button_);
    rows->addLayout(top);

    // The controls wrap onto more lines when the font is large.
    auto* controls = new QWidget(header);
    auto* row = new FlowLayout(controls, 0, scaled(8));
    const QDate today = QDate::currentDate();
    auto date_edit = [header](const QDate& date) {
        auto* edit = new QDateEdit(date, header);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setToolTip(QStringLiteral("Days in local time (%1)").arg(local_zone_text()));
        return edit;
    };
    // The dates are set before build_layout() connects dateChanged, so these starting values do
    // not trigger a refresh.
    from_ = date_edit(today.addDays(-30));
    to_ = date_edit(today);
    row->addWidget(new QLabel(QStringLiteral("From:"), header));
    row->addWidget(from_);
    row->addWidget(new QLabel(QStringLiteral("To:"), header));
    row->addWidget(to_);
    refresh_button_ = new QPushButton(QStringLiteral("Refresh"), header);
    refresh_button_->setMinimumWidth(scaled(80));
    row->addWidget(refresh_button_);
    sync_button_ = new QPushButton(QStringLiteral("Sync Events"), header);
    sync_button_->setStyleSheet(button_style("#3498db", "#2980b9"));
    simulate_button_ = new QPushButton(QStringLiteral("Simulate Events"), header);
    simulate_button_->setToolTip(QStringLiteral("Generate simulated delivery events for testing analytics"));
    simulate_button_->setStyleSheet(button_style("#9b59b6", "#8e44ad"));
    row->addWidget(sync_button_);
    row->addWidget(simulate_button_);
    rows->addWidget(controls);
    return header;
}

// Creates the widgets first and connects them at the end, when everything the connections name
// exists. The content sits in a scroll area, so it can be taller than the window.
void AnalyticsDashboard::build_layout() {
    setMinimumSize(800, 400);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(build_header());

    // The name is the selector apply_theme() uses to style the frame without giving its border to
    // other frames.
    banner_ = new QFrame(content);
    banner_->setObjectName(QStringLiteral("ProviderBanner"));
    auto* banner_row = new QHBoxLayout(banner_);
    banner_row->setContentsMargins(12, 8, 12, 8);
    auto* sign = new QLabel(QStringLiteral("ℹ️"), banner_);
    sign->setObjectName(QStringLiteral("BannerSign"));
    banner_text_ = new QLabel(QStringLiteral("Analytics tracking (opens, clicks, bounces) requires SendGrid with "
                                             "Activity API. SMTP providers don't support event tracking. Use "
                                             "'Simulate Events' to test the analytics dashboard."),
                              banner_);
    banner_text_->setWordWrap(true);
    banner_row->addWidget(sign);
    banner_row->addWidget(banner_text_, 1);
    banner_->hide();
    layout->addWidget(banner_);

    sync_status_ = new QLabel(content);
    // Plain text keeps a message that contains markup characters from being rendered as rich text.
    sync_status_->setTextFormat(Qt::PlainText);
    sync_status_->setWordWrap(true);
    layout->addWidget(sync_status_);
    error_label_ = new QLabel(content);
    error_label_->setTextFormat(Qt::PlainText);
    error_label_->setWordWrap(true);
    error_label_->hide();
    layout->addWidget(error_label_);

    // The key is how the other methods find a card in cards_. Looking up a key that is not listed
    // gives a null pointer, so a renamed key has to be changed wherever it is used.
    struct CardDef {
        const char* key;
        const char* title;
        const char* value;
        const char* subtitle;
        bool clickable;
    };
    const CardDef cards[] = {
        {"subscribers", "Total Subscribers", "0", "Active subscribers", true},
        {"active_campaigns", "Active Campaigns", "0", "In progress or scheduled", true},
        {"emails_sent", "Emails Sent", "0", "In selected period", false},
        {"bounce_rate", "Avg Bounce Rate", "0%", "Hard and soft bounces", false},
        {"open_rate", "Avg Open Rate", "0%", "Across all campaigns", false},
        {"click_rate", "Avg Click Rate", "0%", "Across all campaigns", false},
    };
    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    // Two columns when the font is large, so the cards still fit beside the navigation.
    const int columns = scale_factor() > 1.4 ? 2 : 3;
    int index = 0;
    for (const CardDef& def : cards) {
        auto* card = new MetricCard(QString::fromUtf8(def.title), QString::fromLatin1(def.value),
                                    QString::fromLatin1(def.subtitle), def.clickable, content);
        cards_.insert(QString::fromLatin1(def.key), card);
        // Cards fill the grid row by row. The fifth card, index 4, lands in row 1, column 1 with
        // three columns and in row 2, column 0 with two.
        grid->addWidget(card, index / columns, index % columns);
        ++index;
    }
    layout->addLayout(grid);

    engagement_ = new EngagementPanel(content);
    layout->addWidget(engagement_);

    campaigns_group_ = new QGroupBox(QStringLiteral("Campaigns Sent in This Period"), content);
    auto* campaigns_layout = new QVBoxLayout(campaigns_group_);
    table_ = new DashboardCampaignTable(campaigns_group_);
    campaigns_layout->addWidget(table_);
    layout->addWidget(campaigns_group_);
    // Every campaign, whatever the range, for opening any report.
    campaign_list_ = new CampaignListWidget(session_, content);
    layout->addWidget(campaign_list_);
    layout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Typing a date refreshes once the typing has paused.
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(DATE_DEBOUNCE_MS);
    connect(debounce_, &QTimer::timeout, this, &AnalyticsDashboard::request_refresh);
    // start() restarts a running timer, so a series of quick changes to either date ends in one
    // refresh. The overload without arguments keeps the interval set above.
    connect(from_, &QDateEdit::dateChanged, debounce_, qOverload<>(&QTimer::start));
    connect(to_, &QDateEdit::dateChanged, debounce_, qOverload<>(&QTimer::start));
    connect(refresh_button_, &QPushButton::clicked, this, &AnalyticsDashboard::request_refresh);
    connect(sync_button_, &QPushButton::clicked, this, &AnalyticsDashboard::sync_events);
    connect(simulate_button_, &QPushButton::clicked, this, &AnalyticsDashboard::simulate_events);
    connect(help_button_, &QPushButton::clicked, this, &AnalyticsDashboard::help_requested);
    connect(cards_["subscribers"], &MetricCard::clicked, this, &AnalyticsDashboard::subscribers_clicked);
    connect(cards_["active_campaigns"], &MetricCard::clicked, this, &AnalyticsDashboard::campaigns_clicked);
    connect(table_, &DashboardCampaignTable::report_requested, this, &AnalyticsDashboard::campaign_report_requested);
    connect(campaign_list_, &CampaignListWidget::campaign_double_clicked, this,
            &AnalyticsDashboard::campaign_report_requested);
}

EngagementChart* AnalyticsDashboard::chart() const {
    return engagement_->chart();
}

EngagementHeatmap* AnalyticsDashboard::heatmap() const {
    return engagement_->current_heatmap();
}

// The cards whose figures depend on delivery events; provider status, subtitles and value colour
// are applied to these together.
QList<MetricCard*> AnalyticsDashboard::rate_cards() const {
    return {cards_["bounce_rate"], cards_["open_rate"], cards_["click_rate"]};
}

// The two branches are not mirror images: the first enables the cards but leaves their value and
// subtitle alone, so an "N/A" stays until show_figures() writes the next figures. showEvent()
// therefore requests a refresh after calling this.
void AnalyticsDashboard::apply_provider_status() {
    if (configured_) {
        sync_button_->setEnabled(true);
        sync_button_->setToolTip(QStringLiteral("Fetch delivery events from SendGrid Activity API"));
        banner_->hide();
        for (MetricCard* card : rate_cards()) {
            card->setEnabled(true);
            card->setToolTip(QString());
        }
        return;
    }
    sync_button_->setEnabled(false);
    sync_button_->setToolTip(QStringLiteral("Sync Events requires SendGrid API key.\n"
                                            "Configure SendGrid in Settings to enable this feature."));
    banner_->show();
    for (MetricCard* card : rate_cards()) {
        card->setEnabled(false);
        card->setToolTip(QStringLiteral("Rate metrics require SendGrid with Activity API.\n"
                                        "Use 'Simulate Events' for testing, or configure SendGrid."));
        card->set_value(QStringLiteral("N/A"));
        card->set_subtitle(QStringLiteral("Requires SendGrid"));
    }
}

AnalyticsDashboard::~AnalyticsDashboard() {
    // The worker reads the database this window's owner may close next.
    if (watcher_)
        watcher_->waitForFinished();
}

bool AnalyticsDashboard::is_refreshing() const {
    return refreshing_;
}

// Runs one worker at a time. A request that arrives during a run is remembered instead of started,
// and later ones overwrite it: three requests during one run lead to a single further run, with
// the last include_simulated value and the dates shown when it starts.
void AnalyticsDashboard::request_refresh_of(bool include_simulated) {
    // This refresh reads the current dates itself, so a pending timer would merely repeat it.
    debounce_->stop();
    if (is_refreshing()) {
        refresh_again_ = true;
        again_include_simulated_ = include_simulated;
        return;
    }
    if (!watcher_) {
        watcher_ = new QFutureWatcher<Computed>(this);
        connect(watcher_, &QFutureWatcherBase::finished, this, &AnalyticsDashboard::on_refresh_finished);
    }
    refresh_button_->setEnabled(false);
    refreshing_ = true;
    // Ties this run to a number. If refresh_metrics() raises generation_ from 5 to 6 while run 5
    // works, on_refresh_finished() finds 5 != 6 and discards the result.
    worker_generation_ = ++generation_;
    const QDate first = from_->date();
    const QDate last = to_->date();
    // Reads and clears the flag in one step, so it applies to this run and not to the next.
    const bool green = std::exchange(green_after_refresh_, false);
    // The lambda captures plain values and not `this`, so the worker touches no widget and no
    // member. It opens its own session because session_ is in use by the GUI thread.
    watcher_->setFuture(QtConcurrent::run([first, last, include_simulated, green] {
        Computed out;
        out.include_simulated = include_simulated;
        out.green = green;
        try {
            std::unique_ptr<Session> session = Database::get_session();
            out.figures = DashboardQuery(*session).compute(first, last, include_simulated);
            session->close();
        } catch (const std::exception& e) {
            // The exception becomes text, so a failure travels back in the result and
            // on_refresh_finished() decides whether to show it.
            out.error = QString::fromUtf8(e.what());
        }
        return out;
    }));
}

// Runs in the GUI thread when the watcher reports the end of a run.
void AnalyticsDashboard::on_refresh_finished() {
    refresh_button_->setEnabled(true);
    const Computed computed = watcher_->result();
    // Unless a later refresh already showed newer figures.
    if (worker_generation_ == generation_) {
        if (computed.error.isEmpty()) {
            show_figures(computed.figures, computed.include_simulated);
            mark_refreshed_figures(computed);
        } else {
            show_error(computed.error);
        }
    }
    // Cleared after the figures are drawn, so a request raised while drawing is queued. It must be
    // false before the call below, which would otherwise just queue itself again.
    refreshing_ = false;
    if (refresh_again_) {
        refresh_again_ = false;
        request_refresh_of(again_include_simulated_);
    }
}

void AnalyticsDashboard::show_error(const QString& message) {
    logger.error(QStringLiteral("Error refreshing dashboard metrics: %1").arg(message));
    error_label_->setText(QStringLiteral("The figures could not be read: ") + plain_message::readable(message));
    error_label_->show();
}

// Computes in the calling thread and returns once the figures are drawn, or false after showing
// the error. Raising the generation first makes any worker still running obsolete, even when this
// read then fails.
bool AnalyticsDashboard::refresh_metrics(bool include_simulated) {
    debounce_->stop();
    ++generation_;
    DashboardFigures figures;
    try {
        figures = DashboardQuery(session_).compute(from_->date(), to_->date(), include_simulated);
    } catch (const std::exception& e) {
        show_error(QString::fromUtf8(e.what()));
        return false;
    }
    show_figures(figures, include_simulated);
    return true;
}

// Draws one set of figures everywhere on the page and keeps a copy in figures_. A successful draw
// also hides an error left by an earlier refresh.
void AnalyticsDashboard::show_figures(const DashboardFigures& figures, bool include_simulated) {
    figures_ = figures;
    error_label_->hide();
    const DashboardFigures& f = figures_;
    cards_["subscribers"]->set_value(with_thousands(f.consenting_subscribers));
    cards_["active_campaigns"]->set_value(with_thousands(f.active_campaigns));
    cards_["emails_sent"]->set_value(with_thousands(f.processed));
    cards_["open_rate"]->set_value(rate_text(f.open_rate()));
    cards_["click_rate"]->set_value(rate_text(f.click_rate()));
    cards_["bounce_rate"]->set_value(rate_text(f.bounce_rate()));
    // A failed authorisation outranks the normal subtitle and colour. With simulated events
    // included and no such failure, neither is touched here and the row keeps what it had.
    if (auth_failed_) {
        set_rate_subtitles(QStringLiteral("Requires SendGrid Pro/Premier"));
        set_rate_row_colour(RowColour::RED);
    } else if (!include_simulated) {
        set_rate_subtitles(QStringLiteral("From %1 campaigns").arg(f.campaigns.size()));
        set_rate_row_colour(RowColour::DEFAULT);
    }

    const QString marker = include_simulated ? QStringLiteral(" - includes simulated events") : QString();
    const QString zone = QStringLiteral(" (local time, %1)").arg(local_zone_text());
    engagement_->show_figures(f, zone, marker);
    table_->set_campaigns(f.campaigns);
    campaign_list_->refresh();
    campaigns_group_->setTitle(QStringLiteral("Campaigns Sent in This Period") + marker);
    logger.info(QStringLiteral("Dashboard metrics refreshed: %1 subscribers, %2 active campaigns, %3 emails sent, "
                               "%4% open rate")
                    .arg(f.consenting_subscribers)
                    .arg(f.active_campaigns)
                    .arg(f.processed)
                    .arg(f.open_rate(), 0, 'f', 1));
}

void AnalyticsDashboard::set_date_range(const QDate& first_day, const QDate& last_day) {
    {
        // With the signals blocked, the two setDate() calls do not start the debounce timer. The
        // blockers end with this scope, before the single direct refresh below.
        const QSignalBlocker block_from(from_);
        const QSignalBlocker block_to(to_);
        from_->setDate(first_day);
        to_->setDate(last_day);
    }
    refresh_metrics(false);
}

// Returns the text shown on each card by its key, so a value can be "1,234"-style text or "N/A"
// and not a bare number.
QMap<QString, QString> AnalyticsDashboard::get_metrics() const {
    QMap<QString, QString> out;
    for (auto it = cards_.cbegin(); it != cards_.cend(); ++it)
        out.insert(it.key(), it.value()->get_value());
    return out;
}

void AnalyticsDashboard::set_rate_subtitles(const QString& text) {
    for (MetricCard* card : rate_cards())
        card->set_subtitle(text);
}

// Only the values change colour; the cards keep their theme style.
void AnalyticsDashboard::set_rate_row_colour(RowColour colour) {
    // Remembered so that apply_theme() can call this again and get the shade that suits the new
    // theme.
    row_colour_ = colour;
    // Left invalid for DEFAULT, which passes the cards no particular colour.
    QColor value;
    switch (colour) {
    case RowColour::RED:
        value = text_tone_colour(TextTone::ERROR);
        break;
    case RowColour::GREEN:
        value = text_tone_colour(TextTone::SUCCESS);
        break;
    case RowColour::PURPLE:
        value = application_is_dark() ? QColor(QStringLiteral("#c39bd3")) : QColor(QStringLiteral("#8e44ad"));
        break;
    case RowColour::DEFAULT:
        break;
    }
    for (MetricCard* card : rate_cards())
        card->set_value_colour(value);
}

// Also called on a scale change, through follow_scale() in the constructor. The banner's sheet
// holds fixed pixel sizes and theme colours, so it is rebuilt whole; with a scale factor of 1 its
// text would be 12px and its sign 16px.
void AnalyticsDashboard::apply_theme() {
    const bool dark = application_is_dark();
    banner_->setStyleSheet(
        QStringLiteral("QFrame#ProviderBanner { background-color: %1; border: 1px solid %2; "
                       "border-radius: 4px; } QLabel { color: %3; font-size: %4px; "
                       "background: transparent; } QLabel#BannerSign { font-size: %5px; }")
            .arg(dark ? "#2d2d2d" : "#f8f9fa", dark ? "#3d3d3d" : "#dee2e6", dark ? "#b0b0b0" : "#4a5568")
            .arg(scaled(12))
            .arg(scaled(16)));
    set_rate_row_colour(row_colour_);
    show_sync_status();
}

} // namespace brevlon
