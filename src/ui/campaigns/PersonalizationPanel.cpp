/*
 * Shows a scrollable form with one text field per token and hands the typed values back as a map.
 * set_tokens rebuilds the form and fields_, which links each token to its line edit; get_values
 * and reset_to_defaults then work through that map. Edits emit values_changed at once, and a reset
 * emits it once for the whole form.
 */
#include "ui/campaigns/PersonalizationPanel.h"

#include "ui/campaigns/TokenSampleValues.h"
#include "ui/common/DisplayText.h"
#include "ui/theme/ThemeManager.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brevlon {

PersonalizationPanel::PersonalizationPanel(QWidget* parent) : QWidget(parent) {
    // Wide enough for a field's label at any font size.
    setMinimumWidth(scaled(240));
    setMaximumWidth(scaled(320));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Preview Data"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* hint = new QLabel(QStringLiteral("Edit values below to see how your email will look:"), this);
    hint->setWordWrap(true);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // In a narrow panel each label sits above its field, so fields get the whole width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form_host_ = new QWidget(scroll);
    form_ = new QFormLayout(form_host_);
    form_->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    scroll->setWidget(form_host_);
    reset_button_ = new QPushButton(QStringLiteral("Reset to Defaults"), this);
    layout->addWidget(heading);
    layout->addWidget(hint);
    layout->addWidget(scroll, 1);
    layout->addWidget(reset_button_);
    connect(reset_button_, &QPushButton::clicked, this, &PersonalizationPanel::reset_to_defaults);
}

void PersonalizationPanel::set_tokens(const QStringList& names) {
    // removeRow deletes the row's label and line edit too, which leaves the pointers in fields_
    // dangling until the clear below. Nothing may read the map in between.
    while (form_->rowCount() > 0)
        form_->removeRow(0);
    fields_.clear();
    tokens_ = names;
    const QMap<QString, QString> samples = TokenSampleValues::all_values();
    for (const QString& token : names) {
        auto* edit = new QLineEdit(TokenSampleValues::value_for(token, samples), form_host_);
        // Connected after the sample text is in place, so filling the form emits no
        // values_changed. A caller that needs the new values reads get_values after set_tokens.
        connect(edit, &QLineEdit::textChanged, this, &PersonalizationPanel::values_changed);
        form_->addRow(display_text::token_title(token) + QLatin1Char(':'), edit);
        fields_.insert(token, edit);
    }
}

// The map is sorted by token, not in the order of the form's rows. A field the user emptied is
// still included, with an empty string.
QMap<QString, QString> PersonalizationPanel::get_values() const {
    QMap<QString, QString> values;
    for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it)
        values.insert(it.key(), it.value()->text());
    return values;
}

void PersonalizationPanel::reset_to_defaults() {
    const QMap<QString, QString> samples = TokenSampleValues::all_values();
    for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it) {
        // Without the blocker, a reset of five changed fields would emit values_changed five
        // times, with a mix of old and sample values. Listeners get one signal, after the last
        // field is filled.
        const QSignalBlocker blocker(it.value());
        it.value()->setText(TokenSampleValues::value_for(it.key(), samples));
    }
    emit values_changed();
}

} // namespace brevlon
