#pragma once

#include "ui/common/WithContextHelp.h"
#include "ui/subscribers/BulkTagRequest.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brevlon {

// Collects tags to add to or remove from the given subscribers and hands
// the request to its caller; it changes nothing itself.
class BulkTagDialog : public WithContextHelp<QDialog> {
    Q_OBJECT

  public:
    static constexpr int MAX_TAG_LENGTH = 50;

    explicit BulkTagDialog(const QList<qint64>& subscriber_ids, TagOperation operation = TagOperation::ADD,
                           QWidget* parent = nullptr);

    TagOperation operation() const { return operation_; }
    // The input split at commas, trimmed, lower-cased, without empties or repeats.
    QStringList tags() const;
    QList<qint64> subscriber_ids() const { return subscriber_ids_; }
    // Shows the first failure in the error line; true when the input is usable.
    bool validate();

    QString _get_help_context_id() const override { return QStringLiteral("subscriber_list"); }

    QLineEdit* tags_input() const { return input_; }
    QLabel* error_label() const { return error_; }
    QLabel* hint_label() const { return hint_; }
    QRadioButton* add_radio() const { return add_radio_; }
    QRadioButton* remove_radio() const { return remove_radio_; }
    QPushButton* apply_button() const { return apply_button_; }

  signals:
    void tag_operation_confirmed(const brevlon::BulkTagRequest& request);

  private:
    void on_apply();

    QList<qint64> subscriber_ids_;
    TagOperation operation_;
    QRadioButton* add_radio_ = nullptr;
    QRadioButton* remove_radio_ = nullptr;
    QLineEdit* input_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* apply_button_ = nullptr;
};

} // namespace brevlon
