/*
 * Declares the confirmation dialog for bulk unsubscribing and the request its signal carries to
 * whoever performs the change.
 */
#pragma once

#include "ui/common/WithContextHelp.h"

#include <QDialog>
#include <QList>
#include <QMetaType>

class QCheckBox;
class QPushButton;

namespace brevlon {

// When filled by the dialog, subscriber_count equals the length of subscriber_ids and confirmed is
// true.
struct BulkUnsubscribeRequest {
    QList<qint64> subscriber_ids;
    int subscriber_count = 0;
    bool confirmed = false;
};

// Asks to confirm unsubscribing chosen subscribers; with more than ten, a
// tick box must be ticked first. It changes no data itself.
class BulkUnsubscribeDialog : public WithContextHelp<QDialog> {
    Q_OBJECT

  public:
    static constexpr int CONFIRM_ABOVE = 10;

    explicit BulkUnsubscribeDialog(const QList<qint64>& subscriber_ids, QWidget* parent = nullptr);

    QString _get_help_context_id() const override { return QStringLiteral("subscriber_list"); }
    QList<qint64> subscriber_ids() const { return subscriber_ids_; }
    int subscriber_count() const { return static_cast<int>(subscriber_ids_.size()); }

    // Null when the selection is small enough to need no tick box, so callers must check it.
    QCheckBox* confirm_box() const { return confirm_box_; }
    QPushButton* unsubscribe_button() const { return unsubscribe_button_; }

  signals:
    void unsubscribe_confirmed(const brevlon::BulkUnsubscribeRequest& request);

  private:
    void confirm();

    QList<qint64> subscriber_ids_;
    QCheckBox* confirm_box_ = nullptr;
    QPushButton* unsubscribe_button_ = nullptr;
};

} // namespace brevlon

// Has to stand outside the namespace, with the qualified name; it lets the request be stored in a
// QVariant.
Q_DECLARE_METATYPE(brevlon::BulkUnsubscribeRequest)
