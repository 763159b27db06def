#pragma once

#include "ui/common/WithContextHelp.h"
#include "ui/common/WithGeometryPersistence.h"
#include "ui/subscribers/SubscriberFormData.h"

#include <QDialog>

#include <functional>
#include <optional>

class QPushButton;

namespace brevlon {

class Session;
class SubscriberForm;

// Collects one new subscriber. It writes nothing: subscriber_added hands the
// form to the caller, which saves it at once and reports back with
// set_save_result().
class AddSubscriberDialog : public WithContextHelp<WithGeometryPersistence<QDialog>> {
    Q_OBJECT

  public:
    // True when the (trimmed, lower-cased) address is already taken.
    using DuplicateChecker = std::function<bool(const QString& email)>;

    AddSubscriberDialog(Session& session, QWidget* parent = nullptr, DuplicateChecker is_duplicate = {});

    void set_email(const QString& email);
    void set_name(const QString& name);
    void set_duplicate_checker(DuplicateChecker is_duplicate) { is_duplicate_ = std::move(is_duplicate); }
    // Called by the receiver of subscriber_added.
    void set_save_result(bool saved, const QString& error = QString()) {
        save_result_ = saved;
        save_error_text_ = error;
    }

    QString geometry_id() const override { return QStringLiteral("add_subscriber"); }
    QString _get_help_context_id() const override { return QStringLiteral("add_subscriber"); }

    SubscriberForm* form() const { return form_; }
    QPushButton* save_button() const { return save_button_; }

  signals:
    void subscriber_added(const brevlon::SubscriberFormData& data);

  private:
    void on_save();

    SubscriberForm* form_ = nullptr;
    QPushButton* save_button_ = nullptr;
    DuplicateChecker is_duplicate_;
    std::optional<bool> save_result_;
    QString save_error_text_;
};

} // namespace brevlon
