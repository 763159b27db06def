#include "repositories/TagRepository.h"

#include "models/ValidationError.h"

namespace brevlon {

static QString like_contains(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QStringLiteral("%") + escaped + QStringLiteral("%");
}

std::optional<Tag> TagRepository::find_by_name(const QString& name) {
    return first_where(QStringLiteral("lower(name) = ?"), {name.trimmed().toLower()});
}

bool TagRepository::name_exists(const QString& name, std::optional<qint64> exclude_id) {
    if (exclude_id)
        return count_where(QStringLiteral("lower(name) = ? AND id != ?"),
                           {name.trimmed().toLower(), QVariant::fromValue<qint64>(*exclude_id)}) > 0;
    return count_where(QStringLiteral("lower(name) = ?"), {name.trimmed().toLower()}) > 0;
}

std::vector<Tag> TagRepository::get_all_sorted(bool by_usage) {
    return list_where(QString(), {}, by_usage ? QStringLiteral("usage_count DESC, name") : QStringLiteral("name"));
}

std::vector<Tag> TagRepository::search(const QString& query, std::optional<qint64> limit) {
    return list_where(QStringLiteral("lower(name) LIKE ? ESCAPE '\\'"), {like_contains(query.trimmed().toLower())},
                      QStringLiteral("name"), limit);
}

Tag TagRepository::create_tag(const QString& name, const QString& description, const QString& color) {
    if (name_exists(name))
        throw ValidationError(QStringLiteral("Tag with name '%1' already exists").arg(name));
    Tag tag(name, description, color);
    create(tag);
    return tag;
}

std::pair<Tag, bool> TagRepository::get_or_create(const QString& name, const QString& description,
                                                  const QString& color) {
    if (std::optional<Tag> existing = find_by_name(name))
        return {*existing, false};
    Tag tag(name, description, color);
    create(tag);
    return {tag, true};
}

std::optional<Tag> TagRepository::update_usage_count(qint64 tag_id, int count) {
    std::optional<Tag> tag = get_by_id(tag_id);
    if (!tag)
        return std::nullopt;
    tag->set_usage_count(count < 0 ? 0 : count);
    update(*tag);
    return tag;
}

std::pair<QHash<QString, int>, QStringList> TagRepository::count_subscriber_tags() {
    QHash<QString, int> counts;
    QStringList order;
    Statement stmt = session_.query(
        QStringLiteral("SELECT tags FROM subscribers WHERE tags IS NOT NULL AND tags != '' ORDER BY id"));
    while (stmt.next()) {
        for (const QString& piece : stmt.text(0).split(QLatin1Char(','))) {
            const QString tag = piece.trimmed().toLower();
            if (tag.isEmpty())
                continue;
            if (!counts.contains(tag))
                order << tag;
            counts[tag] += 1;
        }
    }
    return {counts, order};
}

QMap<qint64, int> TagRepository::recalculate_all_usage_counts() {
    logger().info(QStringLiteral("Recalculating all tag usage counts"));
    const auto [counts, order] = count_subscriber_tags();
    QMap<qint64, int> result;
    std::vector<Tag> tags = get_all();
    for (Tag& tag : tags) {
        const int count = counts.value(tag.name().toLower(), 0);
        tag.set_usage_count(count);
        update(tag);
        result.insert(*tag.id(), count);
    }
    logger().info(QStringLiteral("Recalculated usage counts for %1 tags").arg(tags.size()));
    return result;
}

std::vector<Tag> TagRepository::populate_from_subscribers() {
    logger().info(QStringLiteral("Populating tags from subscriber data"));
    const auto [counts, order] = count_subscriber_tags();
    std::vector<Tag> created;
    for (const QString& name : order) {
        if (find_by_name(name))
            continue;
        Tag tag(name);
        tag.set_usage_count(counts.value(name));
        create(tag);
        created.push_back(tag);
    }
    logger().info(QStringLiteral("Created %1 new tags from subscriber data").arg(created.size()));
    return created;
}

void TagRepository::adjust_usage_counts(const QStringList& added, const QStringList& removed) {
    for (const QString& name : added)
        move_usage_count(name, 1);
    for (const QString& name : removed)
        move_usage_count(name, -1);
}

void TagRepository::move_usage_count(const QString& name, qint64 by) {
    session_.execute(QStringLiteral("UPDATE tags SET usage_count = MAX(usage_count + ?, 0) WHERE lower(name) = ?"),
                     {by, name.trimmed().toLower()});
}

} // namespace brevlon
