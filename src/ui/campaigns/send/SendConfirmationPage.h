#pragma once

#include "ui/campaigns/send/PreSendCheck.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brevlon {

// First page of the send dialog: what is sent, from whom, to how many, the
// checks it has to pass and the daily-limit warning.
class SendConfirmationPage : public QWidget {
    Q_OBJECT

  public:
    explicit SendConfirmationPage(QWidget* parent = nullptr);

    void show_summary(const QString& name, const QString& subject, const QString& from);
    void show_recipients(const QString& count_text, const QString& detail_text);
    // Enables "Send Now" only when every check passed.
    void show_checks(const QList<PreSendCheck>& checks);
    // Hidden when the text is empty.
    void show_limit_warning(const QString& text);

    QLabel* name_label() const { return name_label_; }
    QLabel* subject_label() const { return subject_label_; }
    QLabel* from_label() const { return from_label_; }
    QLabel* count_label() const { return count_label_; }
    QLabel* detail_label() const { return detail_label_; }
    QLabel* limit_warning_label() const { return limit_warning_; }
    // One "label" / "- reason" text pair per check row.
    QList<QPair<QString, QString>> check_texts() const;
    QPushButton* cancel_button() const { return cancel_button_; }
    QPushButton* send_button() const { return send_button_; }

  private:
    QLabel* name_label_ = nullptr;
    QLabel* subject_label_ = nullptr;
    QLabel* from_label_ = nullptr;
    QLabel* count_label_ = nullptr;
    QLabel* detail_label_ = nullptr;
    QVBoxLayout* checks_layout_ = nullptr;
    QList<QPair<QLabel*, QLabel*>> check_rows_;
    QLabel* limit_warning_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* send_button_ = nullptr;
};

} // namespace brevlon
