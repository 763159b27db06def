#pragma once

#include <QProgressDialog>

namespace brevlon {

// Progress of one bulk action over a number of subscribers; shown only when
// the action lasts longer than half a second.
class BulkProgressDialog : public QProgressDialog {
    Q_OBJECT

  public:
    BulkProgressDialog(const QString& operation_name, int total_count, QWidget* parent = nullptr);

    // The label gains the item text on a second line when one is given.
    void update_progress(int processed_count, const QString& current_item = QString());
    int processed_count() const { return processed_; }

  private:
    QString operation_name_;
    int processed_ = 0;
};

} // namespace brevlon
