#pragma once

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QRadioButton;

namespace brevlon {

class SegmentEngine;
class SegmentService;
class SubscriberRepository;

// "Select Recipients": all consenting subscribers, or one segment, with a
// summary of how many the choice reaches.
class RecipientChooser : public QWidget {
    Q_OBJECT

  public:
    RecipientChooser(SubscriberRepository& subscribers, SegmentService& segments, SegmentEngine& engine,
                     QWidget* parent = nullptr);

    bool specific_segment_chosen() const;
    // The chosen segment, or nothing (all subscribers, or no segment picked yet).
    std::optional<qint64> selected_segment_id() const;
    // Chooses the segment (when it is listed), or all subscribers.
    void set_segment(const std::optional<qint64>& segment_id);

    QRadioButton* all_button() const { return all_button_; }
    QRadioButton* segment_button() const { return segment_button_; }
    QComboBox* segment_box() const { return segment_box_; }
    QLabel* consent_label() const { return consent_label_; }
    QLabel* summary_label() const { return summary_label_; }

  signals:
    void recipients_changed();

  private:
    void load_segments();
    qint64 consented_count();
    void update_summary();

    SubscriberRepository& subscribers_;
    SegmentService& segments_;
    SegmentEngine& engine_;
    QRadioButton* all_button_ = nullptr;
    QRadioButton* segment_button_ = nullptr;
    QComboBox* segment_box_ = nullptr;
    QLabel* consent_label_ = nullptr;
    QLabel* summary_label_ = nullptr;
};

} // namespace brevlon
