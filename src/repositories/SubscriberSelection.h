#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace brevlon {

// What the subscriber page is narrowed to: all conditions must hold.
struct SubscriberFilter {
    // Address or name contains the text (a LIKE pattern as typed).
    QString search_text;
    // Consented (consent given and dated) or not; none for both.
    std::optional<bool> consented;
    // Has this tag (ignoring case); empty for any.
    QString tag;

    bool is_empty() const { return search_text.isEmpty() && !consented && tag.isEmpty(); }
    // The SQL condition over subscribers, its values appended to params.
    QString where(QVariantList& params) const;
};

// The subscribers a bulk action works on: the listed ids, or every
// subscriber that matches the filter.
struct SubscriberSelection {
    std::optional<QList<qint64>> ids;
    SubscriberFilter filter;

    static SubscriberSelection of(const QList<qint64>& ids) { return {ids, {}}; }
    static SubscriberSelection matching(const SubscriberFilter& filter) { return {std::nullopt, filter}; }
    QString where(QVariantList& params) const;
};

} // namespace brevlon
