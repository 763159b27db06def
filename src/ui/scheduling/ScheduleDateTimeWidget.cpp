/*
 * Turns a picked date, time and zone into a UTC moment. An edit of one of them runs validate(),
 * which converts the fields and then either stores the moment, fills the labels and emits
 * datetime_changed, or hands a message to show_invalid(), which clears the moment. That stored
 * moment alone decides is_valid(). set_datetime() goes the other way, from a moment to the fields,
 * and ends in the same validation.
 */
#include "ui/scheduling/ScheduleDateTimeWidget.h"

#include "services/scheduler/TimezoneCatalog.h"
#include "services/scheduler/Timezones.h"
#include "ui/scheduling/TimezoneSelector.h"
#include "ui/theme/ThemeManager.h"
#include "utils/DateTimeText.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <exception>

namespace brevlon {

namespace {

// The zone id joins a label to the result of calculate_send_time_preview(); an id that is not in
// that result leaves its city at "-".
const std::pair<const char*, const char*> CITIES[] = {{"New York", "America/New_York"},
                                                      {"Los Angeles", "America/Los_Angeles"},
                                                      {"London", "Europe/London"},
                                                      {"Tokyo", "Asia/Tokyo"}};

} // namespace

ScheduleDateTimeWidget::ScheduleDateTimeWidget(bool show_preview, int min_minutes_ahead, QWidget* parent, Clock clock)
    : QWidget(parent), min_minutes_(min_minutes_ahead), clock_(std::move(clock)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* fields = new QHBoxLayout();
    auto* date_group = new QGroupBox(QStringLiteral("Date"), this);
    auto* date_layout = new QVBoxLayout(date_group);
    date_ = new QDateEdit(date_group);
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date_layout->addWidget(date_);
    auto* time_group = new QGroupBox(QStringLiteral("Time"), this);
    auto* time_layout = new QVBoxLayout(time_group);
    time_ = new QTimeEdit(time_group);
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    time_layout->addWidget(time_);
    fields->addWidget(date_group);
    fields->addWidget(time_group);
    layout->addLayout(fields);

    auto* zone_group = new QGroupBox(QStringLiteral("Timezone"), this);
    auto* zone_layout = new QVBoxLayout(zone_group);
    zone_ = new TimezoneSelector(true, false, zone_group);
    zone_layout->addWidget(zone_);
    layout->addWidget(zone_group);

    auto* utc_row = new QHBoxLayout();
    utc_row->addWidget(new QLabel(QStringLiteral("Scheduled Time (UTC):"), this));
    utc_label_ = new QLabel(QStringLiteral("-"), this);
    utc_label_->setStyleSheet(QStringLiteral("font-weight: bold; color: #2196F3;"));
    utc_row->addWidget(utc_label_);
    utc_row->addStretch();
    layout->addLayout(utc_row);

    if (show_preview) {
        auto* preview_group = new QGroupBox(QStringLiteral("Send Time Preview"), this);
        auto* form = new QFormLayout(preview_group);
        for (const auto& [city, zone] : CITIES) {
            auto* name = new QLabel(QString::fromUtf8(city) + QLatin1Char(':'), preview_group);
            name->setMinimumWidth(scaled(100));
            auto* value = new QLabel(QStringLiteral("-"), preview_group);
            form->addRow(name, value);
            previews_[QString::fromUtf8(zone)] = value;
            city_zone_[QString::fromUtf8(city)] = QString::fromUtf8(zone);
        }
        layout->addWidget(preview_group);
    }

    note_label_ = new QLabel(this);
    note_label_->setWordWrap(true);
    note_label_->setStyleSheet(QStringLiteral("color: #e67e22;"));
    layout->addWidget(note_label_);
    validation_label_ = new QLabel(this);
    validation_label_->setWordWrap(true);
    validation_label_->setStyleSheet(QStringLiteral("color: #f44336;"));
    layout->addWidget(validation_label_);

    // The next five-minute mark after the minimum lead time.
    const QDateTime current = now();
    date_->setMinimumDate(current.toLocalTime().date());
    // With 5 minutes ahead, 12:02 gains 5 + 3 minutes and starts at 12:10; 12:05 gains 5 + 5 and
    // starts at 12:15. The extra minute or more makes up for the seconds dropped below: 12:04:59
    // becomes 12:10:59, set as 12:10.
    const QDateTime start = current.addSecs(60 * (min_minutes_ + (5 - current.time().minute() % 5)));
    date_->setDate(start.date());
    time_->setTime(QTime(start.time().hour(), start.time().minute()));

    // Connected after the start values are set, so construction validates once, by the direct
    // call. Nobody outside can be connected to datetime_changed yet, so a creator reads the first
    // result from utc_datetime().
    connect(date_, &QDateEdit::dateChanged, this, &ScheduleDateTimeWidget::validate);
    connect(time_, &QTimeEdit::timeChanged, this, &ScheduleDateTimeWidget::validate);
    connect(zone_, &TimezoneSelector::timezone_changed, this, &ScheduleDateTimeWidget::validate);
    validate();
}

QDateTime ScheduleDateTimeWidget::now() const {
    return clock_ ? clock_() : utc_now();
}

// The UTC tag names no zone here; it keeps clock changes in the machine's own zone from shifting
// the digits.
QDateTime ScheduleDateTimeWidget::local_datetime() const {
    const QTime t = time_->time();
    return QDateTime(date_->date(), QTime(t.hour(), t.minute()), Qt::UTC);
}

QString ScheduleDateTimeWidget::timezone() const {
    return zone_->timezone();
}

void ScheduleDateTimeWidget::set_datetime(const QDateTime& moment, const QString& timezone, bool is_utc) {
    // 17:00 UTC for America/New_York in winter fills in 12:00; with is_utc false the digits are
    // taken as they are.
    const QDateTime local = is_utc ? timezones::convert_from_utc(moment, timezone) : moment;
    {
        // Without the blockers, setDate() would validate the new date together with the old time
        // and zone.
        QSignalBlocker block_date(date_);
        QSignalBlocker block_time(time_);
        date_->setDate(local.date());
        time_->setTime(local.time());
    }
    zone_->set_timezone(timezone);
    // Needed because set_timezone() emits nothing for a zone that is already selected, and the
    // blocked fields stay silent too.
    validate();
}

void ScheduleDateTimeWidget::set_minimum_date(const QDate& date) {
    date_->setMinimumDate(date);
}

void ScheduleDateTimeWidget::validate() {
    QDateTime utc;
    const QDateTime local = local_datetime();
    try {
        utc = timezones::convert_to_utc(local, timezone());
    } catch (const std::exception& e) {
        show_invalid(QString::fromUtf8(e.what()));
        return;
    }
    // Exactly the minimum lead time still passes. The clock is read anew on each run.
    if (utc < now().addSecs(60 * min_minutes_)) {
        show_invalid(QStringLiteral("Must be at least %1 minutes in the future").arg(min_minutes_));
        return;
    }
    // Say when a clock change moves or doubles the chosen wall-clock time.
    QString note;
    // A time skipped by a clock change does not survive the way to UTC and back: when the clocks
    // jump from 02:00 to 03:00, 02:30 returns as another time, such as 03:30.
    const QDateTime landed = timezones::convert_from_utc(utc, timezone());
    if (landed != local) {
        note = QStringLiteral("%1 does not exist on that day in this zone (the clocks go forward); the send will "
                              "be at %2.")
                   .arg(local.toString(QStringLiteral("HH:mm")), landed.toString(QStringLiteral("HH:mm")));
    } else {
        // Looks for the same wall-clock time again after a clock change of half an hour or an
        // hour. When 02:00 falls back to 01:00, the moment one hour after the first 01:30 reads
        // 01:30 again. Only later moments are tried, so this relies on convert_to_utc() giving the
        // earlier one.
        for (const int later : {1800, 3600})
            if (timezones::convert_from_utc(utc.addSecs(later), timezone()) == local)
                note = QStringLiteral("%1 occurs twice on that day in this zone (the clocks go back); the first one "
                                      "is used.")
                           .arg(local.toString(QStringLiteral("HH:mm")));
    }
    note_label_->setText(note);
    validation_label_->clear();
    // Stored before the signal below, so a listener that calls utc_datetime() gets the new moment.
    utc_ = utc;
    utc_label_->setText(utc.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC"));
    // Cleared first, so a zone absent from the new preview does not keep its old text.
    for (auto& [zone, label] : previews_)
        label->setText(QStringLiteral("-"));
    for (const auto& [zone, text] : timezones::calculate_send_time_preview(local, timezone()))
        if (auto it = previews_.find(zone); it != previews_.end())
            it->second->setText(text);
    emit datetime_changed(utc, timezone());
}

// Emits nothing: listeners of datetime_changed hear of valid moments only and ask is_valid() for
// the rest.
void ScheduleDateTimeWidget::show_invalid(const QString& message) {
    validation_label_->setText(message);
    note_label_->clear();
    utc_.reset();
    utc_label_->setText(QStringLiteral("Invalid"));
    for (auto& [zone, label] : previews_)
        label->setText(QStringLiteral("-"));
}

QString ScheduleDateTimeWidget::utc_text() const {
    return utc_label_->text();
}

QString ScheduleDateTimeWidget::validation_text() const {
    return validation_label_->text();
}

QString ScheduleDateTimeWidget::clock_change_note() const {
    return note_label_->text();
}

QString ScheduleDateTimeWidget::preview_text(const QString& city) const {
    auto zone = city_zone_.find(city);
    if (zone == city_zone_.end())
        return QString();
    return previews_.at(zone->second)->text();
}

} // namespace brevlon
