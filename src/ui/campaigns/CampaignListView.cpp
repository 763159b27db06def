/*
 * Shows the stored campaigns in a sortable table, with a status filter, a search field, a line of
 * counts and buttons that act on the selected row. refresh() is the centre: it reads the rows
 * again, hands them to the model and then brings column widths, counts, the empty message and the
 * buttons into line. Filter, search and the Refresh button lead back to it. Creating, editing,
 * sending and scheduling leave the page as signals, while deleting is done by the class itself.
 * refresh() uses widgets from every part of the page, so it can run only after all of them are
 * built.
 */
#include "ui/campaigns/CampaignListView.h"

#include "repositories/CampaignRepository.h"
#include "services/SettingsManager.h"
#include "ui/campaigns/CampaignColumn.h"
#include "ui/campaigns/CampaignTableModel.h"
#include "ui/common/FlowLayout.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.campaigns.campaign_list_view"));

namespace {

// The lambda keeps the bare color pointer and reads it whenever the style is built, so color must
// outlive the button. The callers here pass string literals, which do.
QPushButton* colored_button(const QString& text, const char* color, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    set_scaled_style(button, [color] {
        return QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; "
                              "padding: %2px %3px; border: none; border-radius: %4px; }"
                              "QPushButton:disabled { background-color: #bdc3c7; color: #5d6874; }")
            .arg(QLatin1String(color))
            .arg(scaled(6))
            .arg(scaled(14))
            .arg(scaled(4));
    });
    return button;
}

// Label, colour and stored status of each count; an empty status is the total.
struct CountEntry {
    const char* label;
    const char* color;
    // Handed to count_by_status() as it stands, so it must be spelled exactly like the stored
    // status.
    const char* status;
};

// Names and subjects whole up to a limit; the table scrolls sideways when
// the page is too narrow for every column. Stretched name and subject
// columns were cut to a few letters beside the four sized-to-content ones.
void fit_text_columns(QTableView* table) {
    // Each column is first sized to its content and then capped. Where scaled(320) is 320, content
    // 500 wide gets 320, while content 200 wide keeps 200.
    for (CampaignColumn column : {CampaignColumn::NAME, CampaignColumn::SUBJECT}) {
        table->resizeColumnToContents(int(column));
        table->setColumnWidth(int(column), std::min(table->columnWidth(int(column)), scaled(320)));
    }
}

// Shades that read at 4.5:1 on the strip's light grey.
constexpr CountEntry COUNT_ENTRIES[] = {
    {"Total", "#2c3e50", ""},          {"Drafts", "#56606b", "draft"}, {"Scheduled", "#1a629e", "scheduled"},
    {"Sending", "#96470a", "sending"}, {"Sent", "#186a3b", "sent"},    {"Failed", "#a93226", "failed"},
};

} // namespace

// The model is made first because build_table() hands it to the view. The filter line and the
// table must both exist before the refresh() at the end.
CampaignListView::CampaignListView(Session& session, QWidget* parent)
    : QWidget(parent), session_(session), campaigns_(std::make_unique<CampaignRepository>(session)) {
    model_ = new CampaignTableModel(this);
    auto* layout = new QVBoxLayout(this);
    follow_scale(this, [layout] {
        layout->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
        layout->setSpacing(scaled(12));
    });
    layout->addWidget(build_header());
    layout->addWidget(build_filter_line());
    layout->addWidget(build_counts_line());
    build_table();
    // The table and the empty label have the same stretch, and update_empty_state() shows just one
    // of them, so the visible one takes all the remaining height.
    layout->addWidget(table_, 1);
    empty_label_ = new QLabel(this);
    empty_label_->setAlignment(Qt::AlignCenter);
    // The label can repeat the user's search text, so it must not be read as markup: a search for
    // "<b>" is shown as typed.
    empty_label_->setTextFormat(Qt::PlainText);
    set_scaled_style(empty_label_,
                     [] { return tone_style(TextTone::MUTED) + QStringLiteral(" font-size: %1px;").arg(scaled(14)); });
    empty_label_->hide();
    layout->addWidget(empty_label_, 1);

    // Signals are connected only now that every widget exists. Adding the first item to a combo
    // box already changes its current index, so connecting the filter while it was being filled
    // would call refresh() before there is a table.
    connect(new_button_, &QPushButton::clicked, this, &CampaignListView::create_requested);
    connect(edit_button_, &QPushButton::clicked, this, &CampaignListView::request_edit);
    connect(send_button_, &QPushButton::clicked, this, &CampaignListView::request_send);
    connect(schedule_button_, &QPushButton::clicked, this, [this] {
        if (const auto id = get_selected_campaign_id())
            emit schedule_requested(*id);
    });
    connect(delete_button_, &QPushButton::clicked, this, &CampaignListView::request_delete);
    connect(refresh_button_, &QPushButton::clicked, this, &CampaignListView::refresh);
    connect(status_filter_, &QComboBox::currentIndexChanged, this, &CampaignListView::refresh);
    // Each change of the text reloads from the database, so typing "may" letter by letter runs
    // three loads.
    connect(search_field_, &QLineEdit::textChanged, this, &CampaignListView::refresh);
    refresh();
}

// Defined here, where CampaignRepository is a complete type, because the unique_ptr in campaigns_
// needs that to delete it.
CampaignListView::~CampaignListView() = default;

QWidget* CampaignListView::build_header() {
    auto* header = new QWidget(this);
    // The buttons wrap onto a second line where the page is too narrow for
    // them at the chosen font size, instead of being cut.
    auto* row = new FlowLayout(header, 0, scaled(6));
    auto* title = new QLabel(QStringLiteral("Campaigns"), header);
    set_scaled_style(title, [] { return QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(24)); });
    edit_button_ = colored_button(QStringLiteral("Edit"), "#3498db", header);
    schedule_button_ = colored_button(QStringLiteral("Schedule"), "#f39c12", header);
    schedule_button_->setToolTip(QStringLiteral("Schedule campaign for later"));
    send_button_ = colored_button(QStringLiteral("Send Now"), "#9b59b6", header);
    send_button_->setToolTip(QStringLiteral("Send campaign immediately"));
    delete_button_ = colored_button(QStringLiteral("Delete"), "#e74c3c", header);
    new_button_ = colored_button(QStringLiteral("+ New Campaign"), "#27ae60", header);
    schedules_button_ = colored_button(QStringLiteral("Scheduled..."), "#7f8c8d", header);
    schedules_button_->setToolTip(QStringLiteral("View and cancel scheduled sends"));
    // Needs no selected row, so set_buttons_for() leaves this button alone and it stays enabled.
    connect(schedules_button_, &QPushButton::clicked, this, &CampaignListView::manage_schedules_requested);
    row->addWidget(title);
    // The order in this list is the order on the page.
    for (QPushButton* button :
         {edit_button_, schedule_button_, send_button_, delete_button_, schedules_button_, new_button_})
        row->addWidget(button);
    return header;
}

QWidget* CampaignListView::build_filter_line() {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    status_filter_ = new QComboBox(line);
    // The second argument is what load_rows() filters by; the label is only for display. The entry
    // for all campaigns carries an empty value, which selects get_all().
    status_filter_->addItem(QStringLiteral("All Campaigns"), QString());
    status_filter_->addItem(QStringLiteral("Drafts"), QStringLiteral("draft"));
    status_filter_->addItem(QStringLiteral("Scheduled"), QStringLiteral("scheduled"));
    status_filter_->addItem(QStringLiteral("Sending"), QStringLiteral("sending"));
    status_filter_->addItem(QStringLiteral("Sent"), QStringLiteral("sent"));
    status_filter_->addItem(QStringLiteral("Failed"), QStringLiteral("failed"));
    search_field_ = new QLineEdit(line);
    search_field_->setPlaceholderText(QStringLiteral("Search campaigns..."));
    search_field_->setClearButtonEnabled(true);
    refresh_button_ = colored_button(QStringLiteral("Refresh"), "#7f8c8d", line);
    follow_scale(line, [this] {
        status_filter_->setMinimumWidth(scaled(150));
        search_field_->setMinimumWidth(scaled(200));
    });
    row->addWidget(new QLabel(QStringLiteral("Status:"), line));
    row->addWidget(status_filter_);
    row->addWidget(new QLabel(QStringLiteral("Search:"), line));
    row->addWidget(search_field_);
    row->addStretch();
    row->addWidget(refresh_button_);
    return line;
}

QWidget* CampaignListView::build_counts_line() {
    auto* frame = new QFrame(this);
    // The style below selects by this name. QLabel is itself a QFrame, so a plain QFrame rule
    // would also give the labels inside the strip their own background and rounded corners.
    frame->setObjectName(QStringLiteral("CampaignCounts"));
    // A light strip in either theme, so its texts bring their own dark colour.
    auto* row = new QHBoxLayout(frame);
    // Does two jobs in one callback: it sets the row's margins and returns the style text, so both
    // use the same scale.
    set_scaled_style(frame, [row] {
        row->setContentsMargins(scaled(12), scaled(8), scaled(12), scaled(8));
        return QStringLiteral("QFrame#CampaignCounts { background-color: #ecf0f1; border-radius: %1px; } "
                              "QFrame#CampaignCounts QLabel { color: #2c3e50; }")
            .arg(scaled(4));
    });
    counts_label_ = new QLabel(frame);
    // update_counts() builds its text from span tags, which would be shown literally as plain
    // text.
    counts_label_->setTextFormat(Qt::RichText);
    row->addWidget(counts_label_);
    row->addStretch();
    return frame;
}

void CampaignListView::build_table() {
    table_ = new QTableView(this);
    table_->setModel(model_);
    // Whole rows and a single selection are what let get_selected_campaign() take the first
    // selected row as the only one.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setVisible(false);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = table_->horizontalHeader();
    // Interactive columns accept the widths set by fit_text_columns() and can be dragged by the
    // user. Stretched or sized-to-content sections are sized by the header, which would ignore
    // those widths.
    header->setSectionResizeMode(int(CampaignColumn::NAME), QHeaderView::Interactive);
    header->setSectionResizeMode(int(CampaignColumn::SUBJECT), QHeaderView::Interactive);
    for (CampaignColumn column :
         {CampaignColumn::STATUS, CampaignColumn::CREATED, CampaignColumn::SCHEDULED, CampaignColumn::SENT})
        header->setSectionResizeMode(int(column), QHeaderView::ResizeToContents);
    set_scaled_style(header, [] {
        return QStringLiteral("QHeaderView::section { background-color: #34495e; color: white; "
                              "font-weight: bold; padding: %1px; border: none; }")
            .arg(scaled(6));
    });
    follow_scale(table_, [this] { fit_text_columns(table_); });
    // The indicator is set first: enabling sorting sorts by it.
    header->setSortIndicator(int(model_->sort_column()), model_->sort_order());
    table_->setSortingEnabled(true);
    // Mouse presses on the cells arrive at the viewport, not at the table, so the filter for
    // clicks on empty space has to sit there.
    table_->viewport()->installEventFilter(this);

    // Must come after setModel(), which gives the view a new selection model; a connection to an
    // earlier one would never fire.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CampaignListView::on_selection_changed);
    // After a sort the buttons must still describe the selected row.
    connect(model_, &QAbstractItemModel::layoutChanged, this, &CampaignListView::on_selection_changed);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const auto id = model_->get_campaign_id(index.row()))
            emit edit_requested(*id);
    });
    connect(table_, &QTableView::customContextMenuRequested, this, &CampaignListView::show_context_menu);
}

// The order matters: the columns are measured and the empty state is decided from the new rows, so
// the model is filled first. Every call also drops the selection and any column width the user
// dragged for name or subject.
void CampaignListView::refresh() {
    model_->set_campaigns(load_rows());
    fit_text_columns(table_);
    update_counts();
    update_empty_state();
    table_->clearSelection();
    // clearSelection() sends no signal when nothing was selected, so the buttons are set directly
    // and do not depend on on_selection_changed().
    set_buttons_for(std::nullopt);
}

// The status filter is applied by the repository and the search afterwards in memory. A campaign
// stays if its name or its subject contains the trimmed search text, in upper or lower case.
QList<CampaignData> CampaignListView::load_rows() {
    // Records are read afresh on every load; the session keeps no copies.
    const QString status = status_filter_->currentData().toString();
    const QString search = search_field_->text().trimmed();
    QList<CampaignData> rows;
    try {
        const std::vector<Campaign> campaigns =
            status.isEmpty() ? campaigns_->get_all() : campaigns_->get_by_status(status);
        QString organization = get_settings_manager().get_organization_name();
        if (organization.isEmpty())
            organization = QStringLiteral("Your Organization");
        for (const Campaign& campaign : campaigns) {
            if (!search.isEmpty() && !campaign.name().contains(search, Qt::CaseInsensitive) &&
                !campaign.subject().contains(search, Qt::CaseInsensitive))
                continue;
            CampaignData row;
            row.id = campaign.id().value_or(0);
            row.name = campaign.name();
            // Fills the placeholder for display only. replace() changes the string in place, so it
            // works on a copy of the subject. With no organization name set, "News from
            // {{organization_name}}" is listed as "News from Your Organization".
            row.subject = QString(campaign.subject()).replace(QStringLiteral("{{organization_name}}"), organization);
            row.status = campaign.status();
            row.created_at = campaign.created_at();
            row.scheduled_for = campaign.scheduled_for();
            row.sent_at = campaign.sent_at();
            row.from_email = campaign.from_email();
            row.from_name = campaign.from_name();
            rows << row;
        }
    } catch (const std::exception& e) {
        // Only logged, with no message box, since this can run on every keystroke. Rows collected
        // before the error are still returned, and a failed query gives an empty list.
        logger.error(QStringLiteral("Failed to load campaigns: %1").arg(QString::fromUtf8(e.what())));
    }
    return rows;
}

// Counts all stored campaigns, whatever the filter and search say, so the numbers can be larger
// than the rows shown. Each entry in COUNT_ENTRIES costs one query per refresh.
void CampaignListView::update_counts() {
    QStringList parts;
    try {
        for (const CountEntry& entry : COUNT_ENTRIES) {
            const QString status = QString::fromLatin1(entry.status);
            const qint64 count = status.isEmpty() ? campaigns_->count() : campaigns_->count_by_status(status);
            // The two texts are filled in together and the number takes the last place, so three
            // drafts read as "Drafts: 3" with the label in its colour.
            parts << QStringLiteral("<span style=\"color: %1; font-weight: bold;\">%2:</span> %3")
                         .arg(QLatin1String(entry.color), QLatin1String(entry.label))
                         .arg(count);
        }
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to count campaigns: %1").arg(QString::fromUtf8(e.what())));
    }
    // Reached after an error as well: the counts gathered until then are shown, and after a
    // failure on the first one the line is blank.
    counts_label_->setText(parts.join(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;")));
}

// The row count is taken after filtering, so the message has to say why nothing is shown. The
// status filter is named before the search: "draft" together with the search "may" gives "No draft
// campaigns found."
void CampaignListView::update_empty_state() {
    const bool empty = model_->rowCount() == 0;
    table_->setVisible(!empty);
    empty_label_->setVisible(empty);
    if (!empty)
        return;
    const QString status = status_filter_->currentData().toString();
    const QString search = search_field_->text().trimmed();
    if (!status.isEmpty())
        empty_label_->setText(QStringLiteral("No %1 campaigns found.").arg(status));
    else if (!search.isEmpty())
        empty_label_->setText(QStringLiteral("No campaigns matching '%1' found.").arg(search));
    else
        empty_label_->setText(QStringLiteral("No campaigns found.\nClick 'New Campaign' to create one."));
}

std::optional<CampaignData> CampaignListView::get_selected_campaign() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // The table shows model_ directly, so a view row is also a model row. With a sorting proxy in
    // between, the index would have to be mapped first.
    return model_->get_campaign(rows.first().row());
}

std::optional<qint64> CampaignListView::get_selected_campaign_id() const {
    const std::optional<CampaignData> campaign = get_selected_campaign();
    return campaign ? std::optional<qint64>(campaign->id) : std::nullopt;
}

// Also runs after a sort, when the selected campaign may be the same as before, so listeners can
// get campaign_selected more than once for one campaign.
void CampaignListView::on_selection_changed() {
    const std::optional<CampaignData> campaign = get_selected_campaign();
    set_buttons_for(campaign);
    if (campaign)
        emit campaign_selected(campaign->id);
}

// Without a campaign the status is a null string that equals none of the names below, which turns
// Schedule and Send off. Edit and Delete test for the campaign itself, because "not sending" would
// also hold with nothing selected. A "failed" campaign enables Edit, Delete and Send, but not
// Schedule.
void CampaignListView::set_buttons_for(const std::optional<CampaignData>& campaign) {
    const QString status = campaign ? campaign->status : QString();
    const bool sending = status == QLatin1String("sending");
    edit_button_->setEnabled(campaign.has_value() && !sending);
    delete_button_->setEnabled(campaign.has_value() && !sending);
    schedule_button_->setEnabled(SCHEDULING_AVAILABLE && status == QLatin1String("draft"));
    send_button_->setEnabled(status == QLatin1String("draft") || status == QLatin1String("scheduled") ||
                             status == QLatin1String("failed"));
}

bool CampaignListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // The position of the press is relative to the viewport, as indexAt() expects. An invalid
        // index means empty space beside or below the rows, and a press there clears the
        // selection.
        if (!table_->indexAt(press->position().toPoint()).isValid()) {
            table_->clearSelection();
            set_buttons_for(std::nullopt);
        }
    }
    // The press is not swallowed here but goes to the base class, so the table still gets it and
    // selects rows as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace brevlon
