/*
 * Builds the form for scheduling one campaign and turns its input into a scheduler call. The
 * picker supplies the moment and zone and the recurrence group the repetition; a change in either
 * rewrites the summary, and the picker also enables or disables the Schedule button. on_schedule()
 * checks the picker again, calls the scheduler, emits the resulting row and closes the dialog.
 * When the scheduler throws, a message appears and the dialog stays open with the input intact.
 * The daily limit warning is separate: it stays hidden until set_recipient_count() is given a
 * count above the limit, and it does not block scheduling.
 */
#include "ui/scheduling/CampaignScheduleDialog.h"

#include "models/ValidationError.h"
#include "services/SettingsManager.h"
#include "services/scheduler/CampaignScheduler.h"
#include "services/scheduler/Timezones.h"
#include "ui/scheduling/RecurrenceWidgetGroup.h"
#include "ui/scheduling/ScheduleDateTimeWidget.h"
#include "ui/scheduling/TimezoneSelector.h"
#include "ui/theme/ThemeManager.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeZone>

#include <exception>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("ui.scheduling.campaign_schedule_dialog"));

// Turns an underscored value into words by raising each first letter and leaving the rest alone:
// "not_sent" becomes "Not Sent".
QString title_case(const QString& text) {
    QStringList words = text.split(QLatin1Char('_'));
    // A doubled or leading underscore yields an empty word, which has no first character to
    // change.
    for (QString& word : words)
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

// Gives the phrase that goes after "will be sent" in the summary. ONCE has none and yields an
// empty string, so update_summary() handles that case before calling this.
QString frequency(RecurrenceType recurrence) {
    switch (recurrence) {
    case RecurrenceType::DAILY:
        return QStringLiteral("every day");
    case RecurrenceType::WEEKLY:
        return QStringLiteral("every week");
    case RecurrenceType::BIWEEKLY:
        return QStringLiteral("every two weeks");
    case RecurrenceType::MONTHLY:
        return QStringLiteral("every month");
    case RecurrenceType::ONCE:
        break;
    }
    return QString();
}

} // namespace

CampaignScheduleDialog::CampaignScheduleDialog(const Campaign& campaign, CampaignScheduler& scheduler, QWidget* parent)
    : WithContextHelp<WithGeometryPersistence<QDialog>>(parent), campaign_(campaign), scheduler_(scheduler) {
    setWindowTitle(QStringLiteral("Schedule Campaign: ") + campaign_.name());
    setModal(true);
    setMinimumWidth(scaled(500));
    auto* layout = new QVBoxLayout(this);

    auto* info = new QGroupBox(QStringLiteral("Campaign"), this);
    auto* form = new QFormLayout(info);
    form->addRow(QStringLiteral("Name:"), new QLabel(campaign_.name(), info));
    form->addRow(QStringLiteral("Subject:"),
                 new QLabel(campaign_.subject().isEmpty() ? QStringLiteral("-") : campaign_.subject(), info));
    form->addRow(QStringLiteral("Status:"),
                 new QLabel(campaign_.status().isEmpty() ? QStringLiteral("-") : title_case(campaign_.status()), info));
    layout->addWidget(info);

    auto* time_group = new QGroupBox(QStringLiteral("Schedule Time"), this);
    auto* time_layout = new QVBoxLayout(time_group);
    // The picker takes its current time from the scheduler, so both judge a moment by the same
    // clock.
    picker_ = new ScheduleDateTimeWidget(true, 5, time_group, [this] { return scheduler_.now(); });
    time_layout->addWidget(picker_);
    layout->addWidget(time_group);
    // Times are entered in the zone of the last schedule, else the computer's.
    const QString last_zone = get_settings_manager().get_last_schedule_timezone();
    const QString system_zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // The first zone that is set and listed in the combo wins, so the computer's zone is tried
    // only if the last one is empty or not listed. If neither fits, the picker keeps the zone it
    // started with.
    for (const QString& zone : {last_zone, system_zone}) {
        if (!zone.isEmpty() && picker_->timezone_selector()->combo()->findData(zone) >= 0) {
            picker_->timezone_selector()->set_timezone(zone);
            break;
        }
    }

    recurrence_ = new RecurrenceWidgetGroup(QStringLiteral("Recurrence"), true, this);
    layout->addWidget(recurrence_);

    auto* summary_group = new QGroupBox(QStringLiteral("Summary"), this);
    auto* summary_layout = new QVBoxLayout(summary_group);
    summary_ = new QLabel(summary_group);
    summary_->setWordWrap(true);
    summary_layout->addWidget(summary_);
    layout->addWidget(summary_group);

    limit_warning_ = new QLabel(this);
    limit_warning_->setObjectName(QStringLiteral("limit_warning"));
    limit_warning_->setWordWrap(true);
    limit_warning_->setStyleSheet(QStringLiteral("color: #e67e22; font-weight: bold;"));
    limit_warning_->hide();
    layout->addWidget(limit_warning_);

    auto* buttons = new QDialogButtonBox(this);
    schedule_button_ = buttons->addButton(QStringLiteral("Schedule"), QDialogButtonBox::AcceptRole);
    schedule_button_->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    // The Schedule button leads to on_schedule() and not straight to accept(), so a failed attempt
    // leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CampaignScheduleDialog::on_schedule);
    connect(buttons, &QDialogButtonBox::rejected, this, &CampaignScheduleDialog::reject);
    connect(picker_, &ScheduleDateTimeWidget::datetime_changed, this, [this] {
        schedule_button_->setEnabled(picker_->is_valid());
        update_summary();
    });
    connect(recurrence_, &RecurrenceWidgetGroup::recurrence_changed, this, &CampaignScheduleDialog::update_summary);
    // The signals were connected after the zone was set, so the first summary has to be written by
    // hand.
    update_summary();
    // Called from this constructor, not from a base one, so virtual calls already reach the
    // overrides of this class.
    _init_help_button();
    _restore_geometry();
}

QString CampaignScheduleDialog::summary_text() const {
    return summary_->text();
}

// A limit of zero or less means no warning, and a count equal to the limit still fits in one day.
// With 1200 recipients and a limit of 500 the text names 700 left over. Calling it again with a
// fitting count takes the warning away.
void CampaignScheduleDialog::set_recipient_count(qint64 recipients, int daily_limit) {
    if (daily_limit <= 0 || recipients <= daily_limit) {
        limit_warning_->clear();
        limit_warning_->hide();
        return;
    }
    // One arg() call replaces every occurrence of its marker, so the limit is passed once though
    // %2 appears twice.
    limit_warning_->setText(
        QStringLiteral("⚠ This campaign has %1 recipients, more than the daily sending limit of %2 (Settings). At "
                       "most %2 are sent on one day: the other %3 stay queued and the campaign ends as failed, so "
                       "use Retry Send on a later day to send them.")
            .arg(recipients)
            .arg(daily_limit)
            .arg(recipients - daily_limit));
    limit_warning_->show();
}

void CampaignScheduleDialog::update_summary() {
    // The moment is dereferenced below, so an invalid picker must return here first.
    if (!picker_->is_valid()) {
        summary_->setText(QStringLiteral("Please select a valid date and time."));
        return;
    }
    // The moment is held in UTC and shown in the zone chosen in the picker.
    const QString moment = timezones::format_datetime_for_display(*picker_->utc_datetime(), picker_->timezone());
    const RecurrenceType recurrence = recurrence_->recurrence();
    // Name and moment go into a single arg() call, which fills all markers in one pass, so a
    // campaign name containing "%2" is shown as typed.
    if (recurrence == RecurrenceType::ONCE)
        summary_->setText(QStringLiteral("Campaign '%1' will be sent on:\n%2").arg(campaign_.name(), moment));
    else
        summary_->setText(QStringLiteral("Campaign '%1' will be sent %2, starting:\n%3")
                              .arg(campaign_.name(), frequency(recurrence), moment));
}

void CampaignScheduleDialog::on_schedule() {
    // The button's state dates from the last change in the picker, so validity is asked again at
    // the time of the click.
    if (!picker_->is_valid()) {
        QMessageBox::warning(this, QStringLiteral("Invalid Time"),
                             QStringLiteral("Please select a valid date and time in the future."));
        return;
    }
    try {
        // The campaign must have an id, as it is dereferenced without a check. The scheduler gets
        // the moment in UTC plus the zone it was entered in.
        const ScheduledCampaign row = scheduler_.schedule_campaign(*campaign_.id(), *picker_->utc_datetime(),
                                                                   picker_->timezone(), recurrence_->recurrence());
        logger.info(QStringLiteral("Scheduled campaign %1 for %2 (recurrence: %3)")
                        .arg(*campaign_.id())
                        .arg(to_db_text(*picker_->utc_datetime()))
                        .arg(enum_value(recurrence_->recurrence())));
        // Directly connected listeners get the stored row before the dialog closes.
        emit scheduled(row);
        accept();
    } catch (const ValidationError& e) {
        // A refused input is shown in the scheduler's own words and not logged; the handler below
        // logs the failure and adds a prefix.
        QMessageBox::critical(this, QStringLiteral("Scheduling Error"), QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Failed to schedule campaign: %1").arg(text));
        QMessageBox::critical(this, QStringLiteral("Scheduling Error"),
                              QStringLiteral("Failed to schedule campaign: ") + text);
    }
}

} // namespace brevlon
