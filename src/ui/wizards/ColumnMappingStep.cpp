/*
 * Builds one grid line per CSV column, each with a combo box for the subscriber field, and turns
 * the picks into a ColumnMapping. set_columns() starts a file: it clears the old lines, makes new
 * ones and runs apply_preset(), which picks fields from the header names. From then on the combo
 * boxes are the only store of the mapping: get_mappings() reads them afresh on every call, and the
 * status line, the signal and the consent count all go through it. Ticking the assume-consent box
 * opens a question that first counts the rows affected under the current mapping.
 */
#include "ui/wizards/ColumnMappingStep.h"

#include "services/import_export/AssumedConsent.h"
#include "services/import_export/FieldAliases.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brevlon {

// Builds only the fixed parts. The grid stays empty until set_columns() runs, so the
// update_status() at the end reports a missing Email column.
ColumnMappingStep::ColumnMappingStep(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Map Columns to Fields"), this);
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(18)));
    layout->addWidget(title);
    auto* description = new QLabel(QStringLiteral("Map each CSV column to a subscriber field. The wizard has "
                                                  "automatically detected MailChimp-style columns."),
                                   this);
    description->setStyleSheet(QStringLiteral("color: #666;"));
    description->setWordWrap(true);
    layout->addWidget(description);

    auto* presets = new QHBoxLayout;
    presets->addWidget(new QLabel(QStringLiteral("Presets:"), this));
    preset_ = new QPushButton(QStringLiteral("MailChimp"), this);
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    presets->addWidget(preset_);
    presets->addWidget(reset_);
    presets->addStretch();
    layout->addLayout(presets);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // The lines live on a widget of their own inside the scroll area, so a file with many columns
    // scrolls while the consent box and status stay in view.
    grid_host_ = new QWidget(scroll);
    grid_ = new QGridLayout(grid_host_);
    scroll->setWidget(grid_host_);
    layout->addWidget(scroll, 1);

    auto* consent = new QGroupBox(QStringLiteral("Consent Settings"), this);
    auto* consent_layout = new QVBoxLayout(consent);
    // Off at start: consent is never assumed without the user saying so.
    assume_consent_ = new QCheckBox(QStringLiteral("Assume consent for all imported subscribers"), consent);
    consent_layout->addWidget(assume_consent_);
    auto* note = new QLabel(QStringLiteral("Note: If your CSV has a consent column, map it above. Otherwise, check "
                                           "this box if all subscribers have given consent."),
                            consent);
    note->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(text_tone_colour(TextTone::MUTED).name()).arg(scaled(11)));
    note->setWordWrap(true);
    consent_layout->addWidget(note);
    update_existing_ = new QCheckBox(
        QStringLiteral("Update names and add tags of subscribers already on the list (their consent never changes)"),
        consent);
    consent_layout->addWidget(update_existing_);
    layout->addWidget(consent);

    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    layout->addWidget(status_);

    connect(preset_, &QPushButton::clicked, this, &ColumnMappingStep::apply_preset);
    connect(reset_, &QPushButton::clicked, this, &ColumnMappingStep::reset);
    // toggled also fires when code ticks the box, so the question is asked for a setChecked(true)
    // as well as for a click.
    connect(assume_consent_, &QCheckBox::toggled, this, &ColumnMappingStep::on_assume_consent_toggled);
    update_status();
}

// Keeps a sample to 40 characters: a value of 40 is shown whole, one of 41 becomes its first 37
// plus three dots.
QString ColumnMappingStep::sample_text(const QString& value) {
    return value.size() > 40 ? value.left(37) + QStringLiteral("...") : value;
}

void ColumnMappingStep::set_columns(const QStringList& headers, const QStringList& sample_row, const CsvSurvey* file) {
    // takeAt() hands over the layout item but not the widget in it, so both are deleted here. It
    // returns null once the grid is empty, which ends the loop.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pointers in this list went stale with the loop above, so it is emptied before anything
    // can call get_mappings().
    choices_.clear();
    headers_ = headers;
    // Only the pointer is kept, and this class does not delete the survey. Null is allowed and
    // makes the consent count zero.
    file_ = file;
    const QStringList headings{QStringLiteral("CSV Column"), QString(), QStringLiteral("Map To"),
                               QStringLiteral("Sample Value")};
    for (int c = 0; c < headings.size(); ++c) {
        auto* heading = new QLabel(headings[c], grid_host_);
        heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
        grid_->addWidget(heading, 0, c);
    }
    // Grid row 0 holds the headings, so CSV column i sits on row i + 1. With 3 headers the lines
    // take rows 1 to 3 and the stretch below goes to row 4.
    for (int i = 0; i < headers.size(); ++i) {
        grid_->addWidget(new QLabel(headers[i], grid_host_), i + 1, 0);
        auto* arrow = new QLabel(QStringLiteral("→"), grid_host_);
        arrow->setStyleSheet(QStringLiteral("color: #666;"));
        grid_->addWidget(arrow, i + 1, 1);
        auto* box = new QComboBox(grid_host_);
        for (SubscriberField field : all_subscriber_fields())
            box->addItem(subscriber_field_label(field), static_cast<int>(field));
        grid_->addWidget(box, i + 1, 2);
        // The position in this list is the CSV column number. get_mappings() and apply_preset()
        // pair it with headers_ by index, so the two must keep the same order.
        choices_ << box;
        // value() gives an empty string when the sample row is shorter than the header row, so a
        // ragged file leaves a blank sample.
        auto* sample = new QLabel(sample_text(sample_row.value(i)), grid_host_);
        sample->setStyleSheet(QStringLiteral("font-style: italic; color: #666;"));
        grid_->addWidget(sample, i + 1, 3);
        // Connected after the entries are in, because adding the first entry to an empty combo box
        // already changes its current index and would emit a half-built mapping.
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            update_status();
            emit mapping_changed(get_mappings());
        });
    }
    grid_->setRowStretch(static_cast<int>(headers.size()) + 1, 1);
    apply_preset();
}

// Looks up each header in the alias table and overwrites every choice, including those made by
// hand. It serves both the preset button and the first fill of a new file.
void ColumnMappingStep::apply_preset() {
    for (int i = 0; i < choices_.size(); ++i) {
        // With the box's signals blocked, a file of 20 columns gives one mapping_changed at the
        // end instead of up to 20, and listeners do not see a half-applied preset.
        QSignalBlocker block(choices_[i]);
        const SubscriberField field = FieldAliases::field_for(headers_.value(i));
        choices_[i]->setCurrentIndex(choices_[i]->findData(static_cast<int>(field)));
    }
    update_status();
    emit mapping_changed(get_mappings());
}

// Puts every box on its first entry, so what a reset means depends on the order of
// all_subscriber_fields().
void ColumnMappingStep::reset() {
    for (QComboBox* box : choices_) {
        QSignalBlocker block(box);
        box->setCurrentIndex(0);
    }
    update_status();
    emit mapping_changed(get_mappings());
}

// The field travels as an int in the item data, stored by set_columns() and cast back here. The
// labels can therefore change without affecting the mapping.
ColumnMapping ColumnMappingStep::get_mappings() const {
    ColumnMapping mapping;
    for (int i = 0; i < choices_.size(); ++i)
        mapping.set(i, headers_.value(i), static_cast<SubscriberField>(choices_[i]->currentData().toInt()));
    return mapping;
}

bool ColumnMappingStep::get_assume_consent() const {
    return assume_consent_->isChecked();
}

bool ColumnMappingStep::get_update_existing() const {
    return update_existing_->isChecked();
}

// Counts with the mapping as it is at the time of the call, so mapping another column can change
// the result. Zero is a real count and must be kept apart from null.
std::optional<qint64> ColumnMappingStep::rows_consented_by_assumption() const {
    if (!file_)
        return 0;
    return AssumedConsent::count(*file_, get_mappings());
}

// Runs after the box has already changed. Unticking passes without a question; ticking stands only
// if the user answers Yes, and No is the default button.
void ColumnMappingStep::on_assume_consent_toggled(bool checked) {
    if (!checked)
        return;
    // The file is read again to count: its rows are not kept in memory.
    const std::optional<qint64> count = rows_consented_by_assumption();
    QString text;
    if (!count)
        text = QStringLiteral("The file can no longer be read, so the rows this would mark as consented cannot be "
                              "counted.\n\nOnly continue if every person in the file has agreed to receive your "
                              "emails.");
    else if (*count == 0)
        text = QStringLiteral("No row will be changed by this: every row's consent comes from the file's consent "
                              "column.");
    else
        text = QStringLiteral("This marks %1 row(s) as consented although the file does not say they consented."
                              "\n\nOnly continue if every one of these people has agreed to receive your emails.")
                   .arg(*count);
    const auto answer = QMessageBox::question(this, QStringLiteral("Assume Consent"), text,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        // Signals are blocked while the tick is taken back, so this handler is not entered again
        // for its own correction.
        QSignalBlocker block(assume_consent_);
        assume_consent_->setChecked(false);
    }
}

void ColumnMappingStep::update_status() {
    if (is_valid()) {
        status_->setText(QStringLiteral("Mapping valid - Email column mapped"));
        status_->setStyleSheet(QStringLiteral("color: #27ae60;"));
    } else {
        status_->setText(QStringLiteral("Please map an Email column"));
        status_->setStyleSheet(QStringLiteral("color: #e74c3c;"));
    }
}

} // namespace brevlon
