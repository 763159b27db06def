#pragma once

#include "models/Tag.h"
#include "repositories/BaseRepository.h"

#include <QMap>

#include <utility>

namespace brevlon {

class TagRepository : public BaseRepository<Tag> {
  public:
    explicit TagRepository(Session& session) : BaseRepository<Tag>(session) {}

    std::optional<Tag> find_by_name(const QString& name);
    bool name_exists(const QString& name, std::optional<qint64> exclude_id = std::nullopt);
    std::vector<Tag> get_all_sorted(bool by_usage = false);
    std::vector<Tag> search(const QString& query, std::optional<qint64> limit = std::nullopt);
    // Throws ValidationError "Tag with name '{name}' already exists".
    Tag create_tag(const QString& name, const QString& description = QString(), const QString& color = QString());
    std::pair<Tag, bool> get_or_create(const QString& name, const QString& description = QString(),
                                       const QString& color = QString());
    std::optional<Tag> update_usage_count(qint64 tag_id, int count);
    // Moves the cached counts of the named tags (ignoring case) by one each,
    // never below zero; names without a tag entry are skipped.
    void adjust_usage_counts(const QStringList& added, const QStringList& removed);
    // Moves the named tag's cached count (ignoring case) by `by`, never below zero.
    void move_usage_count(const QString& name, qint64 by);
    QMap<qint64, int> recalculate_all_usage_counts();
    std::vector<Tag> populate_from_subscribers();

  private:
    // Lower-cased, trimmed tag -> count over all subscribers, and first-seen order.
    std::pair<QHash<QString, int>, QStringList> count_subscriber_tags();
};

} // namespace brevlon
