#pragma once

#include <QString>

#include <optional>

namespace brevlon {

// The editor's fields as the checks see them.
struct CampaignForm {
    QString name;
    QString subject;
    QString from_email;
    bool has_template = false;
    QString body_html;
    bool specific_segment = false;
    std::optional<qint64> segment_id;

    // The first failing check before a send or a schedule, or empty text.
    QString send_error() const;
    // A draft needs only a name.
    QString draft_error() const;
};

} // namespace brevlon
