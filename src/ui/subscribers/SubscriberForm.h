#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QDateTimeEdit;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace brevlon {

class Session;
class TagSelectionWidget;

// The fields shared by the add and edit subscriber dialogs, with their
// checks and error labels.
class SubscriberForm : public QWidget {
    Q_OBJECT

  public:
    SubscriberForm(Session& session, int form_spacing, QWidget* parent = nullptr);

    // Runs every rule, showing each failure under its field; true when all pass.
    // is_taken gets the trimmed, lower-cased address.
    bool validate(const std::function<bool(const QString&)>& is_taken, const QString& taken_message);

    QString email() const; // trimmed, lower-cased
    QString name() const;  // trimmed
    bool consent_given() const;
    std::optional<QDateTime> consent_date() const; // only when consent is ticked
    QStringList selected_tags() const;

    void set_email(const QString& email);
    void set_name(const QString& name);
    void set_consent(bool given, const QDateTime& date);

    QLineEdit* email_input() const { return email_input_; }
    QLabel* email_error() const { return email_error_; }
    QLineEdit* name_input() const { return name_input_; }
    QLabel* name_error() const { return name_error_; }
    TagSelectionWidget* tag_widget() const { return tag_widget_; }
    QCheckBox* consent_box() const { return consent_box_; }
    QDateTimeEdit* date_input() const { return date_input_; }
    // Why the last save was refused, under the fields; hidden again by the next edit.
    QLabel* save_error() const { return save_error_; }
    void show_save_error(const QString& text);

  private:
    QWidget* field_with_error(QLineEdit* input, QLabel* error);
    static void show_error(QLabel* label, const QString& text);

    QLineEdit* email_input_ = nullptr;
    QLabel* email_error_ = nullptr;
    QLineEdit* name_input_ = nullptr;
    QLabel* name_error_ = nullptr;
    TagSelectionWidget* tag_widget_ = nullptr;
    QCheckBox* consent_box_ = nullptr;
    QDateTimeEdit* date_input_ = nullptr;
    QLabel* save_error_ = nullptr;
};

} // namespace brevlon
