#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QDateEdit;
class QLabel;
class QTimeEdit;

namespace brevlon {

class TimezoneSelector;

// Date, time and zone of a send, with the UTC moment they give, a preview in
// four cities and what is wrong with the choice.
class ScheduleDateTimeWidget : public QWidget {
    Q_OBJECT

  public:
    using Clock = std::function<QDateTime()>;

    explicit ScheduleDateTimeWidget(bool show_preview = true, int min_minutes_ahead = 5, QWidget* parent = nullptr,
                                    Clock clock = {});

    // The fields as wall-clock time (seconds 0), without zone.
    QDateTime local_datetime() const;
    std::optional<QDateTime> utc_datetime() const { return utc_; }
    QString timezone() const;
    bool is_valid() const { return utc_.has_value(); }
    void set_datetime(const QDateTime& moment, const QString& timezone = QStringLiteral("UTC"), bool is_utc = true);
    void set_minimum_date(const QDate& date);

    QDateEdit* date_edit() const { return date_; }
    QTimeEdit* time_edit() const { return time_; }
    TimezoneSelector* timezone_selector() const { return zone_; }
    QString utc_text() const;
    QString validation_text() const;
    QString clock_change_note() const;
    // City name ("New York") to its preview text.
    QString preview_text(const QString& city) const;

  signals:
    void datetime_changed(const QDateTime& utc, const QString& timezone);

  private:
    void validate();
    void show_invalid(const QString& message);
    QDateTime now() const;

    int min_minutes_;
    Clock clock_;
    QDateEdit* date_;
    QTimeEdit* time_;
    TimezoneSelector* zone_;
    QLabel* utc_label_;
    QLabel* validation_label_;
    QLabel* note_label_;
    // Zone id to its preview value label.
    std::map<QString, QLabel*> previews_;
    std::map<QString, QString> city_zone_;
    std::optional<QDateTime> utc_;
};

} // namespace brevlon
