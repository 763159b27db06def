#pragma once

#include "models/Segment.h"
#include "ui/common/WithGeometryPersistence.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QList>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace brevlon {

class RuleBuilderWidget;
class SegmentService;

// Creates or edits one segment: name, description, AND/OR and its rules,
// with a live count of the matches. Save is refused while a rule is
// incomplete (a dropped rule would widen the segment), and a segment with no
// rules, which matches everyone, is saved only when confirmed. The rules of an
// existing segment are replaced in one transaction.
class SegmentEditorDialog : public WithGeometryPersistence<QDialog> {
    Q_OBJECT

  public:
    // How long typing must pause before the live count runs.
    static constexpr int PREVIEW_DELAY_MS = 400;

    SegmentEditorDialog(SegmentService& segments, const std::optional<Segment>& segment, QWidget* parent = nullptr);
    ~SegmentEditorDialog() override;

    QString geometry_id() const override { return QStringLiteral("segment_editor"); }

    RuleBuilderWidget* add_rule_builder();
    QList<RuleBuilderWidget*> rule_builders() const { return builders_; }
    // Counts the matches of the rules on screen now (the live count waits for a pause).
    void preview_matches();
    void save();
    // A live count is still running.
    bool previewing() const;

    QLineEdit* name_input() const { return name_input_; }
    QPlainTextEdit* description_input() const { return description_input_; }
    QComboBox* combine_box() const { return combine_box_; }
    QLabel* preview_label() const { return preview_label_; }
    QPushButton* preview_button() const { return preview_button_; }
    QPushButton* add_rule_button() const { return add_rule_button_; }
    QPushButton* save_button() const { return save_button_; }

  signals:
    void saved(const Segment& segment);

  private:
    QWidget* build_information();
    QWidget* build_rules();
    QWidget* build_preview();
    void load(const Segment& segment);
    void remove_rule_builder(RuleBuilderWidget* builder);
    void schedule_preview();
    void show_preview_result(quint64 generation);
    // The first incomplete rule, named; empty when every rule is complete.
    QString rule_problem() const;

    SegmentService& segments_;
    std::optional<Segment> segment_;
    QLineEdit* name_input_ = nullptr;
    QPlainTextEdit* description_input_ = nullptr;
    QComboBox* combine_box_ = nullptr;
    QVBoxLayout* rules_layout_ = nullptr;
    QLabel* preview_label_ = nullptr;
    QPushButton* preview_button_ = nullptr;
    QPushButton* add_rule_button_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QList<RuleBuilderWidget*> builders_;
    QTimer* preview_timer_ = nullptr;
    // Each count carries its generation; only the latest one is shown.
    quint64 generation_ = 0;
    QList<QFuture<qint64>> running_;
};

} // namespace brevlon
