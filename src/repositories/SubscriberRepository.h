#pragma once

#include "models/Subscriber.h"
#include "repositories/BaseRepository.h"

namespace brevlon {

class SubscriberRepository : public BaseRepository<Subscriber> {
  public:
    explicit SubscriberRepository(Session& session) : BaseRepository<Subscriber>(session) {}
    // Both read the row the schema's triggers keep, not the table: the status bar asks after every change.
    qint64 count();
    // Renames a tag on every subscriber who has it (ignoring case); the number of subscribers changed.
    qint64 rename_tag(const QString& old_name, const QString& new_name);

    std::optional<Subscriber> find_by_email(const QString& email);
    // Stores a new subscriber in one statement, or nothing and false when
    // the address is already stored; for imports of many rows.
    bool insert_if_new(Subscriber& subscriber);
    bool email_exists(const QString& email);
    std::vector<Subscriber> get_consented_subscribers(std::optional<qint64> limit = std::nullopt, qint64 offset = 0);
    qint64 count_consented();
    std::vector<Subscriber> get_unconsented_subscribers(std::optional<qint64> limit = std::nullopt, qint64 offset = 0);
    // The pattern is a LIKE pattern as given: the caller supplies the wildcards.
    std::vector<Subscriber> search_by_email(const QString& pattern, std::optional<qint64> limit = std::nullopt);
    std::vector<Subscriber> search_by_name(const QString& pattern, std::optional<qint64> limit = std::nullopt);
    // Throws ValidationError "Email already exists: {email}" when taken.
    Subscriber create_with_consent(const QString& email, const QString& name = QString());
    bool revoke_consent_by_email(const QString& email);
    QStringList get_all_tags();
    std::vector<Subscriber> get_by_tag(const QString& tag, std::optional<qint64> limit = std::nullopt,
                                       qint64 offset = 0);
    qint64 count_by_tag(const QString& tag);

    static constexpr const char* CONSENTED_WHERE = "consent_given = 1 AND consent_date IS NOT NULL";

  protected:
    // The schema keeps a deleted subscriber's events with no subscriber; they go with it instead.
    void delete_dependents(qint64 id) override;
};

} // namespace brevlon
