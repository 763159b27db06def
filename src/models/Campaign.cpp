/*
 * Applies the rules for a campaign's subject and status and maps it to and from a database row.
 * The status is held as text; each decision turns it into a CampaignStatus and looks it up in
 * VALID_TRANSITIONS. transition_to() and schedule() check before they change anything, so a
 * refused call leaves the campaign as it was. load_columns() copies stored values unchecked, so a
 * status that is not in the enumeration shows up only on later use.
 */
#include "models/Campaign.h"

#include "models/ValidationError.h"
#include "utils/DateTimeText.h"

#include <algorithm>

namespace brevlon {

namespace {

// Turns statuses into their stored names for the error text that lists the permitted moves.
QStringList status_values(const std::vector<CampaignStatus>& statuses) {
    QStringList out;
    for (CampaignStatus s : statuses)
        out << enum_value(s);
    return out;
}

// A stored value outside the enumeration (written by hand) allows no move at all.
std::vector<CampaignStatus> allowed_from(const QString& stored) {
    const std::optional<CampaignStatus> current = enum_from_value<CampaignStatus>(stored);
    // at() throws std::out_of_range for a status without a row, so each new enumerator needs one
    // in VALID_TRANSITIONS, even if its list is empty.
    return current ? VALID_TRANSITIONS.at(*current) : std::vector<CampaignStatus>{};
}

QString invalid_status_message(const QString& value) {
    return QStringLiteral("Invalid campaign status: %1. Valid values: %2")
        .arg(value, quoted_list(enum_values<CampaignStatus>()));
}

} // namespace

Campaign::Campaign(const QString& name, const QString& subject, const QString& body) : name_(name), body_(body) {
    // Goes through the setter so a campaign built with a subject obeys the same trim and length
    // rules as one edited later.
    set_subject(subject);
}

void Campaign::set_subject(const QString& value) {
    // Trimming comes first, so a subject of only spaces counts as empty and outer spaces do not
    // use up the limit.
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        throw ValidationError(QStringLiteral("Campaign subject is required"));
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two. A trimmed size of 998 passes and 999 throws.
    if (trimmed.size() > 998)
        throw ValidationError(QStringLiteral("Subject must be 998 characters or less (RFC 5322)"));
    subject_ = trimmed;
}

void Campaign::set_status(const QString& value) {
    if (!enum_from_value<CampaignStatus>(value))
        throw ValidationError(invalid_status_message(value));
    status_ = value;
}

CampaignStatus Campaign::get_status() const {
    const std::optional<CampaignStatus> status = enum_from_value<CampaignStatus>(status_);
    if (!status)
        throw ValidationError(invalid_status_message(status_));
    return *status;
}

bool Campaign::can_transition_to(CampaignStatus target) const {
    // Kept in a named variable because each call to allowed_from() returns a new vector, and
    // begin() and end() must come from the same one.
    const std::vector<CampaignStatus> allowed = allowed_from(status_);
    return std::find(allowed.begin(), allowed.end(), target) != allowed.end();
}

void Campaign::transition_to(CampaignStatus target) {
    // No status lists itself as a target, so repeating a move is refused too: sending to sending
    // throws.
    if (!can_transition_to(target))
        throw ValidationError(QStringLiteral("Cannot transition from %1 to %2. Valid transitions: %3")
                                  .arg(status_, enum_value(target), quoted_list(status_values(allowed_from(status_)))));
    // The send time is stamped only on this path; set_status() with SENT leaves sent_at_ alone.
    if (target == CampaignStatus::SENT)
        sent_at_ = utc_now();
    status_ = enum_value(target);
}

void Campaign::schedule(const QDateTime& send_time) {
    // A time equal to now is refused as well, and an invalid QDateTime is caught before the
    // comparison.
    if (!send_time.isValid() || send_time <= utc_now())
        throw ValidationError(QStringLiteral("Scheduled time must be in the future"));
    // Only draft lists scheduled as a target, so a campaign that is already scheduled must return
    // to draft before it can get a new time.
    if (!can_transition_to(CampaignStatus::SCHEDULED))
        throw ValidationError(QStringLiteral("Cannot schedule campaign in %1 status").arg(status_));
    scheduled_for_ = send_time;
    status_ = enum_value(CampaignStatus::SCHEDULED);
}

bool Campaign::is_ready_to_send() const {
    // The time is tested for presence before it is read, because transition_to(SCHEDULED) and
    // set_status() set the status without one. A time exactly equal to now counts as ready.
    return status_ == enum_value(CampaignStatus::SCHEDULED) && scheduled_for_ && *scheduled_for_ <= utc_now();
}

QVariantMap Campaign::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("name"), name_);
    map.insert(QStringLiteral("subject"), subject_);
    map.insert(QStringLiteral("body"), body_);
    map.insert(QStringLiteral("content_data"), text_or_null(content_data_));
    map.insert(QStringLiteral("sendgrid_template_id"), text_or_null(sendgrid_template_id_));
    map.insert(QStringLiteral("template_id"), id_or_null(template_id_));
    map.insert(QStringLiteral("segment_id"), id_or_null(segment_id_));
    map.insert(QStringLiteral("from_email"), text_or_null(from_email_));
    map.insert(QStringLiteral("from_name"), text_or_null(from_name_));
    // Times go out as ISO text here, while column_values() uses time_or_null() for the database.
    map.insert(QStringLiteral("scheduled_for"), iso_or_null(scheduled_for_));
    map.insert(QStringLiteral("sent_at"), iso_or_null(sent_at_));
    map.insert(QStringLiteral("status"), status_);
    return map;
}

const QStringList& Campaign::columns() {
    // The position of each name must match column_values() and the offsets in load_columns().
    static const QStringList cols{QStringLiteral("name"),
                                  QStringLiteral("subject"),
                                  QStringLiteral("body"),
                                  QStringLiteral("content_data"),
                                  QStringLiteral("sendgrid_template_id"),
                                  QStringLiteral("template_id"),
                                  QStringLiteral("segment_id"),
                                  QStringLiteral("from_email"),
                                  QStringLiteral("from_name"),
                                  QStringLiteral("scheduled_for"),
                                  QStringLiteral("sent_at"),
                                  QStringLiteral("status")};
    return cols;
}

QVariantList Campaign::column_values() const {
    return {name_,
            subject_,
            body_,
            text_or_null(content_data_),
            text_or_null(sendgrid_template_id_),
            id_or_null(template_id_),
            id_or_null(segment_id_),
            text_or_null(from_email_),
            text_or_null(from_name_),
            time_or_null(scheduled_for_),
            time_or_null(sent_at_),
            status_};
}

void Campaign::load_columns(const Statement& row, int first) {
    // Reads twelve cells from first in the order of columns(): with first = 3, the name is cell 3
    // and the status is cell 14. The subject is assigned directly, so set_subject() does not trim
    // or reject what is stored.
    name_ = row.text(first);
    subject_ = row.text(first + 1);
    body_ = row.text(first + 2);
    content_data_ = text_at(row, first + 3);
    sendgrid_template_id_ = text_at(row, first + 4);
    template_id_ = id_at(row, first + 5);
    segment_id_ = id_at(row, first + 6);
    from_email_ = text_at(row, first + 7);
    from_name_ = text_at(row, first + 8);
    scheduled_for_ = time_at(row, first + 9);
    sent_at_ = time_at(row, first + 10);
    status_ = row.text(first + 11);
}

} // namespace brevlon
