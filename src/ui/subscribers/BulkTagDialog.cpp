/*
 * Lets the user type a comma-separated tag list and choose whether to add or remove those tags for
 * a fixed set of subscribers. The radio buttons keep operation_ current, while the tag list is
 * parsed afresh from the input each time it is needed. Apply runs validation first; a failure is
 * shown in the error line and leaves the dialog open, and a pass emits one request and closes it.
 */
#include "ui/subscribers/BulkTagDialog.h"

#include "ui/common/NumberText.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace brevlon {

BulkTagDialog::BulkTagDialog(const QList<qint64>& subscriber_ids, TagOperation operation, QWidget* parent)
    : WithContextHelp<QDialog>(parent), subscriber_ids_(subscriber_ids), operation_(operation) {
    const bool adding = operation == TagOperation::ADD;
    setWindowTitle(adding ? QStringLiteral("Bulk Add Tags") : QStringLiteral("Bulk Remove Tags"));
    setModal(true);
    setMinimumWidth(scaled(350));
    auto* layout = new QVBoxLayout(this);

    const qsizetype count = subscriber_ids_.size();
    auto* heading = new QLabel(
        QStringLiteral("Modifying tags for ") +
            (count == 1 ? QStringLiteral("1 subscriber") : with_thousands(count) + QStringLiteral(" subscribers")),
        this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(heading);

    add_radio_ = new QRadioButton(QStringLiteral("Add tags"), this);
    remove_radio_ = new QRadioButton(QStringLiteral("Remove tags"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(add_radio_);
    group->addButton(remove_radio_);
    (adding ? add_radio_ : remove_radio_)->setChecked(true);
    auto* radios = new QHBoxLayout();
    radios->addWidget(add_radio_);
    radios->addWidget(remove_radio_);
    radios->addStretch();
    layout->addLayout(radios);

    layout->addWidget(new QLabel(QStringLiteral("Tags (comma-separated):"), this));
    input_ = new QLineEdit(this);
    input_->setPlaceholderText(QStringLiteral("newsletter, updates, vip"));
    layout->addWidget(input_);
    error_ = new QLabel(this);
    error_->setStyleSheet(QStringLiteral("color: #e74c3c;"));
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);
    hint_ = new QLabel(adding ? QStringLiteral("These tags will be added to all selected subscribers.")
                              : QStringLiteral("These tags will be removed from all selected subscribers."),
                       this);
    hint_->setStyleSheet(tone_style(TextTone::MUTED));
    hint_->setWordWrap(true);
    layout->addWidget(hint_);

    auto* buttons = new QHBoxLayout();
    apply_button_ = new QPushButton(QStringLiteral("Apply"), this);
    apply_button_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(apply_button_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Connected after the initial setChecked(), so operation_ keeps the constructor's value until
    // the user switches. One connection is enough: the two buttons exclude each other, so "Add"
    // going off means "Remove" has gone on.
    connect(add_radio_, &QRadioButton::toggled, this,
            [this](bool on) { operation_ = on ? TagOperation::ADD : TagOperation::REMOVE; });
    // An edit hides the old error at once; the new text is not checked until Apply is pressed.
    connect(input_, &QLineEdit::textChanged, error_, &QLabel::hide);
    connect(apply_button_, &QPushButton::clicked, this, &BulkTagDialog::on_apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Lower-casing comes before the duplicate test, so spellings that differ only in case collapse
// into the first one. For example "VIP, news,, vip" gives "vip", "news": the empty piece and the
// second "vip" are dropped.
QStringList BulkTagDialog::tags() const {
    QStringList out;
    for (const QString& piece : input_->text().split(QLatin1Char(','))) {
        const QString tag = piece.trimmed().toLower();
        if (!tag.isEmpty() && !out.contains(tag))
            out << tag;
    }
    return out;
}

bool BulkTagDialog::validate() {
    // Static, so the pattern is built once and shared by later calls. The anchors make the whole
    // tag match, which rejects inner spaces such as in "big sale".
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QStringList list = tags();
    // Rules in order; the first one any tag breaks is reported.
    QString failure;
    if (list.isEmpty())
        failure = QStringLiteral("Please enter at least one tag");
    // This loop covers the whole list before lengths are looked at. With a 60-letter tag followed
    // by "a b", the message is about "a b", although the long tag comes first. An empty list skips
    // both loops.
    for (const QString& tag : list)
        if (failure.isEmpty() && !allowed.match(tag).hasMatch())
            failure = QStringLiteral("Invalid tag: '%1'. Use only letters, numbers, hyphens, underscores.").arg(tag);
    // Exactly 50 characters pass and 51 fail. The message spells the limit out as text, so it must
    // be changed together with MAX_TAG_LENGTH.
    for (const QString& tag : list)
        if (failure.isEmpty() && tag.size() > MAX_TAG_LENGTH)
            failure = QStringLiteral("Tag too long: '%1'. Maximum 50 characters.").arg(tag);
    if (failure.isEmpty())
        return true;
    error_->setText(failure);
    error_->show();
    return false;
}

void BulkTagDialog::on_apply() {
    if (!validate())
        return;
    BulkTagRequest request;
    request.operation = operation_;
    request.tags = tags();
    request.subscriber_ids = subscriber_ids_;
    request.subscriber_count = static_cast<int>(subscriber_ids_.size());
    // Emitted before accept(), so directly connected slots have run by the time the dialog closes.
    emit tag_operation_confirmed(request);
    accept();
}

} // namespace brevlon
