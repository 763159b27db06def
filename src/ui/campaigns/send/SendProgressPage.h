#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace brevlon {

struct BatchResult;
struct SendProgress;

// Second page of the send dialog: progress bar, counters, activity log and
// the Stop button while a send runs.
class SendProgressPage : public QWidget {
    Q_OBJECT

  public:
    explicit SendProgressPage(QWidget* parent = nullptr);

    // Resets the page for a run to `recipient_count` recipients.
    void start(const QString& campaign_name, qsizetype recipient_count);
    void show_progress(const SendProgress& progress);
    void show_batch(const BatchResult& result);
    void log(const QString& line);
    // After the user asked to stop: the button waits for the worker.
    void show_stopping();

    QProgressBar* progress_bar() const { return bar_; }
    QLabel* sent_label() const { return sent_label_; }
    QLabel* failed_label() const { return failed_label_; }
    QLabel* remaining_label() const { return remaining_label_; }
    QPlainTextEdit* activity_log() const { return log_; }
    QPushButton* stop_button() const { return stop_button_; }

  private:
    QProgressBar* bar_ = nullptr;
    QLabel* sent_label_ = nullptr;
    QLabel* failed_label_ = nullptr;
    QLabel* remaining_label_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QPushButton* stop_button_ = nullptr;
};

} // namespace brevlon
