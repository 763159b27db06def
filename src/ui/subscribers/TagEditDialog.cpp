/*
 * Collects the name, description and colour of a new or existing tag without storing anything
 * itself; the caller reads get_data() once the dialog is accepted. color_ holds the chosen colour,
 * with an empty string meaning none, and the preview label only mirrors it. Save passes through
 * on_save(), which keeps the dialog open while the name is blank.
 */
#include "ui/subscribers/TagEditDialog.h"

#include "ui/theme/ThemeManager.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevlon {

TagEditDialog::TagEditDialog(QWidget* parent, const std::optional<Tag>& tag) : QDialog(parent) {
    setWindowTitle(tag ? QStringLiteral("Edit Tag") : QStringLiteral("New Tag"));
    setModal(true);
    setMinimumWidth(scaled(350));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    name_input_ = new QLineEdit(this);
    name_input_->setMaxLength(50);
    name_input_->setPlaceholderText(QStringLiteral("Tag name (required)"));
    description_input_ = new QLineEdit(this);
    description_input_->setMaxLength(255);
    description_input_->setPlaceholderText(QStringLiteral("Optional description"));
    preview_ = new QLabel(this);
    preview_->setFixedSize(scaled(24), scaled(24));
    choose_button_ = new QPushButton(QStringLiteral("Choose Color"), this);
    clear_button_ = new QPushButton(QStringLiteral("Clear"), this);
    auto* colour_row = new QHBoxLayout();
    colour_row->addWidget(preview_);
    colour_row->addWidget(choose_button_);
    colour_row->addWidget(clear_button_);
    colour_row->addStretch();
    form->addRow(QStringLiteral("Name*:"), name_input_);
    form->addRow(QStringLiteral("Description:"), description_input_);
    form->addRow(QStringLiteral("Color:"), colour_row);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    save_button_ = new QPushButton(QStringLiteral("Save"), this);
    // As the default button, Save is also what Return presses from a text field.
    save_button_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save_button_);
    layout->addLayout(buttons);

    if (tag) {
        name_input_->setText(tag->name());
        description_input_->setText(tag->description());
        color_ = tag->color();
    }
    // Three cases: a tag with a colour shows it, an existing tag without one shows the neutral
    // preview, and a new tag shows DEFAULT_COLOR. In the last two color_ stays empty, so
    // get_data() reports a null colour until one is picked.
    show_preview(color_.isEmpty() ? QString::fromLatin1(tag ? NO_COLOR_PREVIEW : DEFAULT_COLOR) : color_);

    connect(choose_button_, &QPushButton::clicked, this, &TagEditDialog::choose_color);
    connect(clear_button_, &QPushButton::clicked, this, &TagEditDialog::clear_color);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_button_, &QPushButton::clicked, this, &TagEditDialog::on_save);
}

void TagEditDialog::show_preview(const QString& colour) {
    preview_->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #bdc3c7; border-radius: 4px;").arg(colour));
    // Keeps the shown colour readable from the label without parsing its style sheet.
    preview_->setProperty("preview_color", colour);
}

void TagEditDialog::choose_color() {
    const QColor start(color_.isEmpty() ? QString::fromLatin1(DEFAULT_COLOR) : color_);
    // A cancelled picker returns an invalid colour, which set_color() ignores, so the previous
    // choice stays.
    set_color(QColorDialog::getColor(start, this, QStringLiteral("Choose Tag Color")));
}

void TagEditDialog::set_color(const QColor& color) {
    if (!color.isValid())
        return;
    // HexRgb leaves out any alpha, and lower case gives one spelling per colour: red 52, green
    // 152, blue 219 becomes "#3498db".
    color_ = color.name(QColor::HexRgb).toLower();
    show_preview(color_);
}

void TagEditDialog::clear_color() {
    // The emptied string is what marks "no colour"; the preview shade is never stored in color_.
    color_.clear();
    show_preview(QString::fromLatin1(NO_COLOR_PREVIEW));
}

QVariantMap TagEditDialog::get_data() const {
    const QString description = description_input_->text().trimmed();
    // A blank description or colour becomes a null value rather than an empty string, so callers
    // can tell that nothing was given. The name stays a string, and only the check in on_save()
    // keeps it from being empty.
    return {{QStringLiteral("name"), name_input_->text().trimmed()},
            {QStringLiteral("description"), description.isEmpty() ? QVariant() : QVariant(description)},
            {QStringLiteral("color"), color_.isEmpty() ? QVariant() : QVariant(color_)}};
}

void TagEditDialog::on_save() {
    // Trims just as get_data() does, so a name made only of spaces is refused too.
    if (name_input_->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Validation Error"), QStringLiteral("Tag name is required."));
        name_input_->setFocus();
        return;
    }
    accept();
}

} // namespace brevlon
