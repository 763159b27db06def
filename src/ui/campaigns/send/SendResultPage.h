#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brevlon {

struct BatchResult;

// Last page of the send dialog: how the send ended, its counters and errors.
class SendResultPage : public QWidget {
    Q_OBJECT

  public:
    static constexpr int MAX_ERRORS_SHOWN = 20;

    explicit SendResultPage(QWidget* parent = nullptr);

    // `failed_outright`: the run itself failed (the error form).
    void show_result(const BatchResult& result, bool failed_outright);

    QLabel* icon_label() const { return icon_; }
    QLabel* header_label() const { return header_; }
    QLabel* sent_label() const { return sent_; }
    QLabel* failed_label() const { return failed_; }
    QLabel* retried_label() const { return retried_; }
    // Shown only when some messages' outcome is unknown.
    QLabel* unknown_label() const { return unknown_; }
    QGroupBox* errors_group() const { return errors_group_; }
    QStringList error_lines() const;
    QPushButton* close_button() const { return close_button_; }

  private:
    QLabel* icon_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* sent_ = nullptr;
    QLabel* failed_ = nullptr;
    QLabel* retried_ = nullptr;
    QLabel* unknown_ = nullptr;
    QGroupBox* errors_group_ = nullptr;
    QVBoxLayout* errors_layout_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

} // namespace brevlon
