#pragma once

#include "services/segmentation/SegmentCounter.h"

#include <QFutureWatcher>
#include <QWidget>

#include <memory>
#include <optional>

class QFrame;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace brevlon {

class Segment;
class SegmentService;
class Session;

// The "Segments" page: every segment with its rule and member counts, and
// the requests to create, edit, duplicate and delete, which the main window
// carries out. Counts show the cached value at once and are refreshed on a
// worker thread with a session of its own.
class SegmentListView : public QWidget {
    Q_OBJECT

  public:
    explicit SegmentListView(Session& session, QWidget* parent = nullptr);
    ~SegmentListView() override;

    void refresh();
    std::optional<qint64> selected_segment_id() const;
    // Asks, naming the campaigns that use the segment, then emits delete_requested;
    // refuses at once while one of them is scheduled or sending.
    void request_delete();
    // Whether the counts of the last refresh are still being computed.
    bool counting() const;

    QListWidget* list() const { return list_; }
    QFrame* empty_state() const { return empty_state_; }
    QPushButton* new_button() const { return new_button_; }
    QPushButton* edit_button() const { return edit_button_; }
    QPushButton* duplicate_button() const { return duplicate_button_; }
    QPushButton* delete_button() const { return delete_button_; }

  signals:
    void create_requested();
    void edit_requested(qint64 segment_id);
    void duplicate_requested(qint64 segment_id);
    void delete_requested(qint64 segment_id);

  private:
    QFrame* build_empty_state();
    void update_buttons();
    void show_menu(const QPoint& position);
    void request_edit();
    void request_duplicate();
    void show_counts();
    QString item_text(const Segment& segment, const QString& members) const;

    std::unique_ptr<SegmentService> segments_;
    QListWidget* list_ = nullptr;
    QFrame* empty_state_ = nullptr;
    QPushButton* new_button_ = nullptr;
    QPushButton* edit_button_ = nullptr;
    QPushButton* duplicate_button_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QFutureWatcher<QList<SegmentCount>> counts_;
    QList<QFuture<QList<SegmentCount>>> running_;
};

} // namespace brevlon
