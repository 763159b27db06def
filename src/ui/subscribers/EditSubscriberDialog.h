#pragma once

#include "ui/common/WithContextHelp.h"
#include "ui/common/WithGeometryPersistence.h"
#include "ui/subscribers/EditSubscriberData.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QPushButton;

namespace brevlon {

class Session;
class SubscriberForm;

// Edits one subscriber. Like the add dialog it writes nothing: the caller
// saves subscriber_updated at once and reports back with set_save_result().
// Tags the subscriber carries that are not in the master list are kept.
class EditSubscriberDialog : public WithContextHelp<WithGeometryPersistence<QDialog>> {
    Q_OBJECT

  public:
    // True when another subscriber than `subscriber_id` has the address.
    using DuplicateChecker = std::function<bool(const QString& email, qint64 subscriber_id)>;

    EditSubscriberDialog(Session& session, qint64 subscriber_id, QWidget* parent = nullptr,
                         DuplicateChecker is_duplicate = {});

    // Fills the form; these values are the starting point of the change check.
    void set_subscriber_data(const QString& email, const QString& name, bool consent_given,
                             const std::optional<QDateTime>& consent_date, const QString& tags,
                             const QDateTime& updated_at = QDateTime());
    void set_duplicate_checker(DuplicateChecker is_duplicate) { is_duplicate_ = std::move(is_duplicate); }
    void set_save_result(bool saved, const QString& error = QString()) {
        save_result_ = saved;
        save_error_text_ = error;
    }
    qint64 subscriber_id() const { return subscriber_id_; }
    // Whether the form differs from the values it was filled with.
    bool has_changes() const;
    // The tags Save would store: the selected names, then the kept ones.
    QStringList tags_to_store() const;

    QString geometry_id() const override { return QStringLiteral("edit_subscriber"); }
    QString _get_help_context_id() const override { return QStringLiteral("edit_subscriber"); }

    SubscriberForm* form() const { return form_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

  signals:
    void subscriber_updated(const brevlon::EditSubscriberData& data);

  private:
    void on_save();
    void on_cancel();

    qint64 subscriber_id_;
    SubscriberForm* form_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    DuplicateChecker is_duplicate_;
    std::optional<bool> save_result_;
    QString save_error_text_;

    QString initial_email_;
    QString initial_name_;
    bool initial_consent_ = false;
    QStringList initial_tags_;
    QDateTime original_updated_at_;
};

} // namespace brevlon
