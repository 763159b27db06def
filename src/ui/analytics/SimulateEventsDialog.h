/*
 * Declares the form that starts a simulation and reports how it went. The caller supplies the
 * campaigns to choose from and a session that must outlive the dialog, as only a reference is
 * kept. Whether a run is in progress is read from the thread pointer, which start_simulation sets
 * and end_thread clears.
 */
#pragma once

#include "services/events/SimulationConfig.h"
#include "services/events/SimulationResult.h"

#include <QDateTime>
#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QWidget;

namespace brevlon {

class Session;
class SimulationWorker;

// Generates simulated events for one sent campaign on a worker thread.
// While a run is in progress the dialog cannot be cancelled or closed.
class SimulateEventsDialog : public QDialog {
    Q_OBJECT

  public:
    // One entry of the campaign box: name and date make up its text, the id is what a run is
    // started with.
    struct Choice {
        qint64 id = 0;
        QString name;
        QDateTime sent_at; // naive UTC; invalid when unknown
    };

    // The session (GUI thread) only counts what a reset would remove.
    SimulateEventsDialog(QList<Choice> campaigns, Session& session, QWidget* parent = nullptr);
    ~SimulateEventsDialog() override;

    static QString result_text(const SimulationResult& result);
    SimulationConfig config() const;
    // Returns once the thread is started, without waiting for the result; with the reset box
    // ticked it first blocks on a question.
    void start_simulation();
    bool is_running() const { return thread_ != nullptr; }
    void reject() override;

    QComboBox* campaign_box() const { return campaigns_; }
    QDoubleSpinBox* delivery_field() const { return delivery_; }
    QDoubleSpinBox* open_field() const { return open_; }
    QDoubleSpinBox* click_field() const { return click_; }
    QDoubleSpinBox* bounce_field() const { return bounce_; }
    QCheckBox* reset_check() const { return reset_; }
    QPushButton* simulate_button() const { return simulate_button_; }
    QProgressBar* progress_bar() const { return bar_; }
    QLabel* progress_label() const { return progress_label_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool confirm_reset(qint64 campaign_id);
    void on_finished(const brevlon::SimulationResult& result);
    void on_error(const QString& message);
    void end_thread();
    void set_inputs_enabled(bool enabled);

    Session& session_;
    QComboBox* campaigns_ = nullptr;
    QDoubleSpinBox* delivery_ = nullptr;
    QDoubleSpinBox* open_ = nullptr;
    QDoubleSpinBox* click_ = nullptr;
    QDoubleSpinBox* bounce_ = nullptr;
    QCheckBox* reset_ = nullptr;
    // Holds the label and the bar, so both are shown and hidden together.
    QWidget* progress_area_ = nullptr;
    QLabel* progress_label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* simulate_button_ = nullptr;
    // Has the dialog as parent, yet end_thread must stop and delete it before the dialog's
    // children are destroyed.
    QThread* thread_ = nullptr;
    // Has no parent; it lives in thread_ and is deleted when that thread finishes.
    SimulationWorker* worker_ = nullptr;
};

} // namespace brevlon
