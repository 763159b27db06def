/*
 * Lets the user edit a segment's name, description and rules, counts the matches in the background
 * and hands the result to SegmentService. A change to a rule or to the AND/OR choice restarts a
 * short timer, and its timeout builds a temporary segment from the valid rules and counts it on a
 * worker thread. A generation number, raised at each preview, decides which result may reach the
 * label. Saving takes a stricter path: it checks the name and every rule first, then creates or
 * replaces the segment, emits saved and closes. On a refusal or an error the dialog stays open
 * with its input intact.
 */
#include "ui/segmentation/SegmentEditorDialog.h"

#include "models/ValidationError.h"
#include "services/segmentation/SegmentCounter.h"
#include "services/segmentation/SegmentService.h"
#include "ui/segmentation/RuleBuilderWidget.h"
#include "ui/segmentation/RuleChoices.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.segmentation.segment_editor"));

SegmentEditorDialog::SegmentEditorDialog(SegmentService& segments, const std::optional<Segment>& segment,
                                         QWidget* parent)
    : WithGeometryPersistence<QDialog>(parent), segments_(segments), segment_(segment) {
    setWindowTitle(segment ? QStringLiteral("Edit Segment: ") + segment->name() : QStringLiteral("New Segment"));
    setMinimumSize(600, 500);
    setModal(true);
    // The three build calls come first because they create the buttons and the combine box that
    // the connections below use.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_information());
    layout->addWidget(build_rules(), 1);
    layout->addWidget(build_preview());

    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    save_button_ = new QPushButton(segment ? QStringLiteral("Update") : QStringLiteral("Save"), this);
    // Makes Enter press this button when no other button takes the key.
    save_button_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save_button_);
    layout->addLayout(buttons);

    // Must exist before load() runs, since filling the widgets can call schedule_preview() and
    // load() itself stops the timer.
    preview_timer_ = new QTimer(this);
    preview_timer_->setSingleShot(true);
    preview_timer_->setInterval(PREVIEW_DELAY_MS);
    connect(preview_timer_, &QTimer::timeout, this, &SegmentEditorDialog::preview_matches);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_button_, &QPushButton::clicked, this, &SegmentEditorDialog::save);
    connect(preview_button_, &QPushButton::clicked, this, &SegmentEditorDialog::preview_matches);
    connect(add_rule_button_, &QPushButton::clicked, this, [this] {
        add_rule_builder();
        schedule_preview();
    });
    connect(combine_box_, &QComboBox::currentIndexChanged, this, &SegmentEditorDialog::schedule_preview);
    if (segment)
        load(*segment);
    _restore_geometry();
}

// Closing waits for every count still at work, so no preview thread runs on after the dialog is
// gone. A slow count therefore delays the destruction.
SegmentEditorDialog::~SegmentEditorDialog() {
    for (QFuture<qint64>& count : running_)
        count.waitForFinished();
}

QWidget* SegmentEditorDialog::build_information() {
    auto* group = new QGroupBox(QStringLiteral("Segment Information"), this);
    auto* form = new QFormLayout(group);
    name_input_ = new QLineEdit(group);
    name_input_->setPlaceholderText(QStringLiteral("Enter segment name..."));
    description_input_ = new QPlainTextEdit(group);
    description_input_->setPlaceholderText(QStringLiteral("Enter description..."));
    description_input_->setMaximumHeight(scaled(80));
    form->addRow(QStringLiteral("Name:"), name_input_);
    form->addRow(QStringLiteral("Description:"), description_input_);
    return group;
}

QWidget* SegmentEditorDialog::build_rules() {
    auto* group = new QGroupBox(QStringLiteral("Rules"), this);
    auto* layout = new QVBoxLayout(group);
    auto* match_row = new QHBoxLayout();
    // The item data "and" / "or" is what the preview and the save read, so the visible text can
    // change freely. The order matters too: load() picks index 1 for "or" and index 0 otherwise.
    combine_box_ = new QComboBox(group);
    combine_box_->addItem(QStringLiteral("ALL rules match (AND)"), QStringLiteral("and"));
    combine_box_->addItem(QStringLiteral("ANY rule matches (OR)"), QStringLiteral("or"));
    match_row->addWidget(new QLabel(QStringLiteral("Match subscribers where"), group));
    match_row->addWidget(combine_box_);
    match_row->addStretch();
    layout->addLayout(match_row);
    auto* scroll = new QScrollArea(group);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(scaled(200));
    auto* container = new QWidget(scroll);
    rules_layout_ = new QVBoxLayout(container);
    rules_layout_->setSpacing(8);
    // This stretch stays the last item of the layout and pushes the rules to the top;
    // add_rule_builder() relies on it.
    rules_layout_->addStretch();
    scroll->setWidget(container);
    layout->addWidget(scroll, 1);
    add_rule_button_ = new QPushButton(QStringLiteral("+ Add Rule"), group);
    layout->addWidget(add_rule_button_, 0, Qt::AlignLeft);
    return group;
}

QWidget* SegmentEditorDialog::build_preview() {
    auto* group = new QGroupBox(QStringLiteral("Preview"), this);
    auto* layout = new QHBoxLayout(group);
    preview_label_ = new QLabel(QStringLiteral("Add rules to see matching subscribers"), group);
    preview_label_->setStyleSheet(tone_style(TextTone::MUTED));
    preview_button_ = new QPushButton(QStringLiteral("Preview Matches"), group);
    layout->addWidget(preview_label_, 1);
    layout->addWidget(preview_button_);
    return group;
}

// Fills the widgets from a stored segment. The rules go through add_rule_builder(), so loaded ones
// are wired the same way as those added by hand.
void SegmentEditorDialog::load(const Segment& segment) {
    name_input_->setText(segment.name());
    description_input_->setPlainText(segment.description());
    combine_box_->setCurrentIndex(segment.combine_operator() == QStringLiteral("or") ? 1 : 0);
    for (const SegmentRule& rule : segment.rules()) {
        const std::optional<SegmentField> field = rule.get_field();
        const std::optional<SegmentOperator> op = rule.get_operator();
        if (!field || !op)
            continue;
        QJsonValue value;
        try {
            value = rule.get_value();
        } catch (const std::exception&) {
            // A value that cannot be read is shown in its raw stored form, so one bad rule does
            // not keep the dialog from opening.
            value = QJsonValue(rule.value_json());
        }
        add_rule_builder()->set_rule(*field, *op, value);
    }
    // Filling the widgets may have started the timer. Stopping it means that opening a segment
    // starts no count; the first one comes with a change or the preview button.
    preview_timer_->stop();
}

RuleBuilderWidget* SegmentEditorDialog::add_rule_builder() {
    auto* builder = new RuleBuilderWidget(rules_layout_->parentWidget(), true);
    // Inserts before the closing stretch. With two rules the layout holds three items, so the new
    // rule goes in at index 2, after both rules and ahead of the stretch.
    rules_layout_->insertWidget(rules_layout_->count() - 1, builder);
    builders_ << builder;
    connect(builder, &RuleBuilderWidget::changed, this, &SegmentEditorDialog::schedule_preview);
    connect(builder, &RuleBuilderWidget::remove_requested, this, [this, builder] { remove_rule_builder(builder); });
    return builder;
}

// The builder leaves the list at once, so a preview or a save no longer sees it. The widget itself
// goes later through deleteLater(), because this runs inside a signal that the same widget is
// still emitting.
void SegmentEditorDialog::remove_rule_builder(RuleBuilderWidget* builder) {
    builders_.removeOne(builder);
    builder->deleteLater();
    schedule_preview();
}

// Starting a running timer begins its interval again. With 400 ms, changes at 0 and 300 ms lead to
// a single count at 700 ms.
void SegmentEditorDialog::schedule_preview() {
    preview_timer_->start();
}

// True from the first change on, as the wait for the pause counts as well as the work itself.
// Counts whose result will be ignored are included until they finish.
bool SegmentEditorDialog::previewing() const {
    return preview_timer_->isActive() ||
           std::any_of(running_.begin(), running_.end(), [](const QFuture<qint64>& f) { return !f.isFinished(); });
}

// Runs from the timer and from the preview button. The timer is stopped first, so a click during
// the pause does not lead to a second count for the same change. The generation goes up ahead of
// the early returns, or an older count could later overwrite their messages.
void SegmentEditorDialog::preview_matches() {
    preview_timer_->stop();
    ++generation_; // whatever is still counting is out of date now
    if (builders_.isEmpty()) {
        preview_label_->setText(QStringLiteral("No rules defined - matches all subscribers"));
        return;
    }
    Segment preview(QStringLiteral("_preview_") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    preview.set_id(-1);
    preview.set_combine_operator(combine_box_->currentData().toString());
    int position = 0;
    // Incomplete rules are skipped here, unlike in save(), so the count follows along while a rule
    // is being typed. Skipped rules still use up a position: if the second of three is incomplete,
    // the others get 0 and 2.
    for (RuleBuilderWidget* builder : std::as_const(builders_)) {
        if (builder->is_valid())
            preview.add_rule(*builder->get_field(), *builder->get_operator(), builder->get_value(), position);
        ++position;
    }
    // Rules exist but none is valid. Counting now would count a segment without rules, which
    // matches everyone, and so mislead the user.
    if (preview.rules().empty()) {
        preview_label_->setText(QStringLiteral("Add valid rules to preview"));
        return;
    }
    preview_label_->setText(QStringLiteral("Counting..."));
    const quint64 generation = generation_;
    // Drops finished counts so the list does not grow with each change. The others stay, because
    // the destructor waits for them and previewing() asks about them.
    running_.removeIf([](const QFuture<qint64>& f) { return f.isFinished(); });
    // The lambda holds its own copy of the segment, so the worker touches no widget and later
    // edits do not reach it.
    running_ << QtConcurrent::run([preview] { return SegmentCounter::count_preview(preview); });
    // Each count has its own watcher, which deletes itself when done. It is connected before
    // setFuture(), so even a count that ends at once is reported.
    auto* watcher = new QFutureWatcher<qint64>(this);
    connect(watcher, &QFutureWatcher<qint64>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != generation_)
            return; // a later change has its own count coming
        // result() rethrows on this thread what the worker threw, so a failed count ends up in the
        // label and the log.
        try {
            preview_label_->setText(QStringLiteral("Matches %1 subscriber(s)").arg(watcher->result()));
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            logger.error(QStringLiteral("Error previewing matches: %1").arg(message));
            preview_label_->setText(QStringLiteral("Error: %1").arg(message));
        }
    });
    watcher->setFuture(running_.last());
}

// Rules are numbered from 1 as the user sees them: a fault in builders_[1] reads "Rule 2". Field
// and operator are added only when both are chosen.
QString SegmentEditorDialog::rule_problem() const {
    for (int i = 0; i < builders_.size(); ++i) {
        const RuleBuilderWidget* builder = builders_[i];
        if (builder->is_valid())
            continue;
        const QString rule = builder->get_field() && builder->get_operator()
                                 ? QStringLiteral(" (%1 %2)")
                                       .arg(RuleChoices::field_label(*builder->get_field()),
                                            RuleChoices::operator_label(*builder->get_operator()))
                                 : QString();
        // The last two texts go in with one arg() call, so a percent sign followed by a digit in
        // the first is not taken for a placeholder.
        return QStringLiteral("Rule %1%2 is incomplete: %3.").arg(i + 1).arg(rule, builder->problem());
    }
    return QString();
}

void SegmentEditorDialog::save() {
    const QString name = name_input_->text().trimmed();
    if (name.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Validation Error"), QStringLiteral("Segment name is required."));
        return;
    }
    // A rule left out would widen the segment, so an incomplete one stops the save.
    const QString problem = rule_problem();
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Validation Error"), problem);
        return;
    }
    // Any answer but Yes, including closing the box, leaves the segment unsaved. No is the default
    // button, so a hasty Enter does not confirm.
    if (builders_.isEmpty() &&
        QMessageBox::question(this, QStringLiteral("No Rules"),
                              QStringLiteral("A segment without rules matches every subscriber, and a campaign sent "
                                             "to it reaches the whole list.\n\nSave it anyway?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString description = description_input_->toPlainText().trimmed();
    QList<QVariantMap> rules;
    for (const RuleBuilderWidget* builder : std::as_const(builders_))
        rules << builder->to_dict();
    const SegmentCombineOperator combine = combine_box_->currentData().toString() == QStringLiteral("or")
                                               ? SegmentCombineOperator::OR
                                               : SegmentCombineOperator::AND;
    try {
        std::optional<Segment> stored;
        // An empty segment_ means a new segment. Otherwise the stored one is replaced under its
        // id, which must be set, together with its whole rule list.
        if (!segment_) {
            SegmentCreateRequest request;
            request.name = name;
            request.description = description.isEmpty() ? QString() : description;
            request.combine_operator = combine;
            request.rules = rules;
            stored = segments_.create(request);
        } else {
            SegmentUpdateRequest request;
            request.name = name;
            // Clearing the box clears the description.
            request.description = description.isEmpty() ? QString() : description;
            request.combine_operator = combine;
            stored = segments_.replace(*segment_->id(), request, rules);
            // An empty result without an exception means nothing was updated, so the dialog stays
            // open and saved is not emitted.
            if (!stored) {
                QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Failed to update segment."));
                return;
            }
        }
        segment_ = stored;
    } catch (const ValidationError& e) {
        // The input was rejected rather than the save having broken down, so this is a warning
        // with the error's own message and is not logged.
        QMessageBox::warning(this, QStringLiteral("Validation Error"), e.message());
        return;
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Error saving segment: %1").arg(message));
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Failed to save segment: %1").arg(message));
        return;
    }
    // Receivers get the segment as the service returned it, not the one the dialog was opened
    // with.
    emit saved(*segment_);
    accept();
}

} // namespace brevlon
