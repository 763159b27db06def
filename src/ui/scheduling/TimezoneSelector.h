#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

namespace brevlon {

// A drop-down of the offered zones with, optionally, the zone's current time.
class TimezoneSelector : public QWidget {
    Q_OBJECT

  public:
    explicit TimezoneSelector(bool show_current_time = true, bool group_by_region = false, QWidget* parent = nullptr);

    QString timezone() const { return timezone_; }
    // An invalid or unlisted zone is logged and changes nothing.
    void set_timezone(const QString& id);
    void refresh_time_display();
    QComboBox* combo() const { return combo_; }
    QString current_time_text() const;

  signals:
    void timezone_changed(const QString& id);

  private:
    void fill(bool group_by_region);
    void on_index_changed(int index);

    QComboBox* combo_;
    QLabel* time_label_ = nullptr;
    QString timezone_ = QStringLiteral("UTC");
};

} // namespace brevlon
