/*
 * Lets the user pick all subscribers or one segment, and describes the choice in a summary label.
 * Changes to the "all" button or the segment box run update_summary, which counts the recipients
 * anew and then emits recipients_changed. Errors thrown by the repository, the service or the
 * engine are logged and replaced by a zero or a prompt, so the widget stays usable. The three
 * references are held, not owned, and must outlive the widget.
 */
#include "ui/campaigns/RecipientChooser.h"

#include "repositories/SubscriberRepository.h"
#include "services/segmentation/SegmentService.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.campaigns.campaign_editor"));

RecipientChooser::RecipientChooser(SubscriberRepository& subscribers, SegmentService& segments, SegmentEngine& engine,
                                   QWidget* parent)
    : QWidget(parent), subscribers_(subscribers), segments_(segments), engine_(engine) {
    auto* layout = new QVBoxLayout(this);
    auto* send_to = new QGroupBox(QStringLiteral("Send To"), this);
    auto* send_layout = new QVBoxLayout(send_to);
    all_button_ = new QRadioButton(QStringLiteral("All Active Subscribers"), send_to);
    all_button_->setChecked(true);
    // Counted once, at construction. update_summary takes a new count for the summary but leaves
    // this label as it is.
    consent_label_ = new QLabel(QStringLiteral("  (%1 subscribers with consent)").arg(consented_count()), send_to);
    consent_label_->setStyleSheet(tone_style(TextTone::MUTED));
    segment_button_ = new QRadioButton(QStringLiteral("Specific Segment"), send_to);
    segment_box_ = new QComboBox(send_to);
    segment_box_->setMinimumWidth(scaled(250));
    segment_box_->setEnabled(false);
    auto* segment_row = new QHBoxLayout;
    segment_row->addWidget(segment_button_);
    segment_row->addWidget(segment_box_);
    segment_row->addStretch();
    send_layout->addWidget(all_button_);
    send_layout->addWidget(consent_label_);
    send_layout->addLayout(segment_row);
    layout->addWidget(send_to);

    auto* summary = new QGroupBox(QStringLiteral("Summary"), this);
    auto* summary_layout = new QVBoxLayout(summary);
    summary_label_ = new QLabel(QStringLiteral("Will send to all active subscribers"), summary);
    summary_label_->setWordWrap(true);
    summary_layout->addWidget(summary_label_);
    layout->addWidget(summary);
    layout->addStretch();

    // Filled before the connections are made: the first item added moves the current index from -1
    // to 0, which would otherwise already run update_summary.
    load_segments();
    connect(segment_button_, &QRadioButton::toggled, segment_box_, &QComboBox::setEnabled);
    // The two radio buttons share a parent and so exclude each other. Any switch between them
    // toggles this one, so one connection covers both directions.
    connect(all_button_, &QRadioButton::toggled, this, &RecipientChooser::update_summary);
    connect(segment_box_, &QComboBox::currentIndexChanged, this, &RecipientChooser::update_summary);
}

// Returns 0 when the count fails, so a 0 on screen can mean either no subscribers or an error in
// the log.
qint64 RecipientChooser::consented_count() {
    try {
        return subscribers_.count_consented();
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Could not count consenting subscribers: %1").arg(QString::fromUtf8(e.what())));
        return 0;
    }
}

void RecipientChooser::load_segments() {
    // This entry carries no data, and selected_segment_id takes the missing data as "nothing
    // picked". It also stays as the sole entry if the listing throws at once.
    segment_box_->addItem(QStringLiteral("Select a segment..."));
    try {
        for (const Segment& segment : segments_.list_all())
            segment_box_->addItem(segment.name(), QVariant::fromValue<qint64>(segment.id().value_or(0)));
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Could not list segments: %1").arg(QString::fromUtf8(e.what())));
    }
}

bool RecipientChooser::specific_segment_chosen() const {
    return segment_button_->isChecked();
}

// Both conditions matter: the box keeps its entry while "All Active Subscribers" is checked, and
// that leftover must not be reported as the choice.
std::optional<qint64> RecipientChooser::selected_segment_id() const {
    const QVariant data = segment_box_->currentData();
    if (!specific_segment_chosen() || !data.isValid())
        return std::nullopt;
    return data.toLongLong();
}

void RecipientChooser::set_segment(const std::optional<qint64>& segment_id) {
    if (!segment_id) {
        all_button_->setChecked(true);
        segment_box_->setCurrentIndex(0);
    } else {
        segment_button_->setChecked(true);
        // findData gives -1 for a segment that is not listed. It is raised to 0, so the prompt
        // entry is shown, the segment button stays checked and selected_segment_id returns
        // nothing.
        segment_box_->setCurrentIndex(std::max(0, segment_box_->findData(QVariant::fromValue<qint64>(*segment_id))));
    }
    // Called directly because the setters above emit nothing when the state is already right. When
    // they do emit, recipients_changed goes out more than once for this call.
    update_summary();
}

// Each way out sets the label before it emits recipients_changed, so listeners can read the
// finished summary.
void RecipientChooser::update_summary() {
    if (!specific_segment_chosen()) {
        summary_label_->setText(QStringLiteral("Will send to all %1 active subscribers").arg(consented_count()));
        emit recipients_changed();
        return;
    }
    std::optional<Segment> segment;
    if (const std::optional<qint64> id = selected_segment_id()) {
        try {
            segment = segments_.get(*id);
        } catch (const std::exception& e) {
            logger.warning(QStringLiteral("Could not read segment %1: %2").arg(*id).arg(QString::fromUtf8(e.what())));
        }
    }
    // Reached with no segment when none is picked, when the read threw, or when the service
    // returned nothing. All three show the same prompt.
    if (!segment) {
        summary_label_->setText(QStringLiteral("Select a segment"));
        emit recipients_changed();
        return;
    }
    qint64 count = 0;
    try {
        // As the send counts them: members without consent are not mailed.
        count = engine_.count_consenting_members(*segment);
    } catch (const std::exception& e) {
        logger.warning(
            QStringLiteral("Could not count segment '%1': %2").arg(segment->name(), QString::fromUtf8(e.what())));
    }
    summary_label_->setText(QStringLiteral("Will send to %1 subscribers in '%2'").arg(count).arg(segment->name()));
    emit recipients_changed();
}

} // namespace brevlon
