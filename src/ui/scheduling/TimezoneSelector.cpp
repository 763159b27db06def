/*
 * Offers zones in a combo box and keeps the id of the last valid choice. A pick by the user and a
 * change by set_timezone() both go through the combo's index signal to on_index_changed(), which
 * stores the id, redraws the time and emits timezone_changed. The combo is filled before that
 * signal is connected, so building the list reports nothing.
 */
#include "ui/scheduling/TimezoneSelector.h"

#include "services/scheduler/TimezoneCatalog.h"
#include "services/scheduler/Timezones.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <exception>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("ui.scheduling.timezone_selector"));

} // namespace

TimezoneSelector::TimezoneSelector(bool show_current_time, bool group_by_region, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    combo_ = new QComboBox(this);
    combo_->setMinimumWidth(scaled(300));
    layout->addWidget(combo_);
    if (show_current_time) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, scaled(5), 0, 0);
        row->addWidget(new QLabel(QStringLiteral("Current time:"), this));
        time_label_ = new QLabel(QStringLiteral("-"), this);
        time_label_->setStyleSheet(QStringLiteral("font-weight: bold;"));
        row->addWidget(time_label_);
        row->addStretch();
        layout->addLayout(row);
    }
    fill(group_by_region);
    connect(combo_, &QComboBox::currentIndexChanged, this, &TimezoneSelector::on_index_changed);
    refresh_time_display();
}

void TimezoneSelector::fill(bool group_by_region) {
    QSignalBlocker block(combo_);
    if (group_by_region) {
        auto* model = qobject_cast<QStandardItemModel*>(combo_->model());
        for (const auto& [region, zones] : timezones::get_timezone_groups()) {
            // Added without an id, which is how on_index_changed() tells a header from a zone.
            combo_->addItem(QStringLiteral("--- %1 ---").arg(region));
            // The header is the row just added; disabling it keeps the user from picking it in the
            // list.
            if (model)
                model->item(combo_->count() - 1)->setEnabled(false);
            for (const auto& [id, text] : zones)
                combo_->addItem(text, id);
        }
    } else {
        for (const auto& [id, text] : timezones::get_common_timezones(true, true))
            combo_->addItem(text, id);
    }
    // Matches the initial value of timezone_, since no signal runs here to store the selection.
    const int utc = combo_->findData(QStringLiteral("UTC"));
    if (utc >= 0)
        combo_->setCurrentIndex(utc);
}

void TimezoneSelector::on_index_changed(int index) {
    // Index -1, no selection, also gives an empty id, and the last zone then stays.
    const QString id = combo_->itemData(index).toString();
    if (id.isEmpty() || !timezones::is_valid_timezone(id))
        return; // a region header
    timezone_ = id;
    refresh_time_display();
    emit timezone_changed(id);
}

void TimezoneSelector::set_timezone(const QString& id) {
    if (!timezones::is_valid_timezone(id)) {
        logger.warning(QStringLiteral("Invalid timezone: %1").arg(id));
        return;
    }
    const int index = combo_->findData(id);
    if (index < 0) {
        logger.warning(QStringLiteral("Timezone not in list: %1").arg(id));
        return;
    }
    // The combo emits nothing for an index it already has, so the time is redrawn here, and
    // timezone_changed is not emitted. Callers that need a reaction must trigger it themselves.
    if (index == combo_->currentIndex()) {
        timezone_ = id;
        refresh_time_display();
        return;
    }
    combo_->setCurrentIndex(index);
}

QString TimezoneSelector::current_time_text() const {
    return time_label_ ? time_label_->text() : QString();
}

// The label holds the time of the last call and does not tick by itself.
void TimezoneSelector::refresh_time_display() {
    if (!time_label_)
        return;
    try {
        const TimezoneInfo info = timezones::get_timezone_info(timezone_);
        const QTimeZone zone = timezones::zone_or_throw(timezone_);
        // Gives texts such as "14:05 UTC", or "14:05 EDT (DST)" for New York in summer.
        QString text =
            info.current_time.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') +
            (timezone_ == QLatin1String("UTC") ? QStringLiteral("UTC") : zone.abbreviation(info.current_time));
        if (info.is_dst)
            text += QStringLiteral(" (DST)");
        time_label_->setText(text);
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Failed to get timezone info: %1").arg(QString::fromUtf8(e.what())));
        time_label_->setText(QStringLiteral("-"));
    }
}

} // namespace brevlon
