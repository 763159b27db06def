#pragma once

#include "ui/common/WithContextHelp.h"
#include "ui/subscribers/DeleteRequest.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace brevlon {

// Asks to confirm the permanent deletion of one or more subscribers; with
// several, a tick box must be ticked first. It deletes nothing itself.
class DeleteSubscriberDialog : public WithContextHelp<QDialog> {
    Q_OBJECT

  public:
    static constexpr int LISTED_ADDRESSES = 10;

    DeleteSubscriberDialog(const QList<qint64>& subscriber_ids, const QStringList& emails = {},
                           QWidget* parent = nullptr);

    DeleteMode delete_mode() const { return DeleteMode::HARD; }
    QList<qint64> subscriber_ids() const { return subscriber_ids_; }
    int subscriber_count() const { return static_cast<int>(subscriber_ids_.size()); }

    QString _get_help_context_id() const override { return QStringLiteral("subscriber_list"); }

    QListWidget* address_list() const { return address_list_; }
    QCheckBox* confirm_box() const { return confirm_box_; }
    QPushButton* delete_button() const { return delete_button_; }

  signals:
    void deletion_confirmed(const brevlon::DeleteRequest& request);

  private:
    void on_delete();

    QList<qint64> subscriber_ids_;
    QListWidget* address_list_ = nullptr;
    QCheckBox* confirm_box_ = nullptr;
    QPushButton* delete_button_ = nullptr;
};

} // namespace brevlon
