/*
 * Builds a form for an image's alt text, size and alignment, and reports edits through one signal,
 * settings_changed. The widgets themselves hold the state: the getters read them on demand and
 * set_values writes to them, so no separate copy can fall out of step. A size of 0 stands for "no
 * size given" and crosses the interface as an empty optional. Alignment crosses it as a string,
 * with center as the fallback in both directions.
 */
#include "ui/campaigns/ImageSettingsGroup.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace brevlon {

ImageSettingsGroup::ImageSettingsGroup(QWidget* parent) : QGroupBox(QStringLiteral("Image Settings"), parent) {
    auto* form = new QFormLayout(this);
    alt_edit_ = new QLineEdit(this);
    alt_edit_->setPlaceholderText(QStringLiteral("Describe the image for screen readers"));
    form->addRow(QStringLiteral("Alt Text:"), alt_edit_);

    auto* dimensions = new QHBoxLayout;
    width_box_ = dimension_box();
    height_box_ = dimension_box();
    dimensions->addWidget(width_box_);
    dimensions->addWidget(new QLabel(QStringLiteral("x"), this));
    dimensions->addWidget(height_box_);
    dimensions->addStretch();
    form->addRow(QStringLiteral("Dimensions:"), dimensions);

    auto* alignment_row = new QHBoxLayout;
    align_group_ = new QButtonGroup(this);
    align_group_->setExclusive(true);
    left_ = new QPushButton(QStringLiteral("Left"), this);
    center_ = new QPushButton(QStringLiteral("Center"), this);
    right_ = new QPushButton(QStringLiteral("Right"), this);
    for (QPushButton* button : {left_, center_, right_}) {
        button->setCheckable(true);
        align_group_->addButton(button);
        alignment_row->addWidget(button);
    }
    center_->setChecked(true);
    alignment_row->addStretch();
    form->addRow(QStringLiteral("Alignment:"), alignment_row);

    connect(alt_edit_, &QLineEdit::textChanged, this, &ImageSettingsGroup::settings_changed);
    connect(width_box_, &QSpinBox::valueChanged, this, &ImageSettingsGroup::settings_changed);
    connect(height_box_, &QSpinBox::valueChanged, this, &ImageSettingsGroup::settings_changed);
    // Moving an exclusive group from one button to another toggles two of them, the old one off
    // and the new one on. Passing on just the checked one gives a single settings_changed per
    // move.
    connect(align_group_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
        if (checked)
            emit settings_changed();
    });
}

QSpinBox* ImageSettingsGroup::dimension_box() {
    auto* box = new QSpinBox(this);
    box->setRange(0, 2000);
    box->setSuffix(QStringLiteral(" px"));
    // Qt shows the special text at the range's minimum, so "Auto" appears at 0. The getters and
    // set_values rely on that 0; a different minimum would break the link.
    box->setSpecialValueText(QStringLiteral("Auto"));
    return box;
}

QString ImageSettingsGroup::alt_text() const {
    return alt_edit_->text();
}

// 0 becomes an empty optional, while 640 comes back as 640.
std::optional<int> ImageSettingsGroup::image_width() const {
    return width_box_->value() > 0 ? std::optional<int>(width_box_->value()) : std::nullopt;
}

std::optional<int> ImageSettingsGroup::image_height() const {
    return height_box_->value() > 0 ? std::optional<int>(height_box_->value()) : std::nullopt;
}

QString ImageSettingsGroup::alignment() const {
    if (left_->isChecked())
        return QStringLiteral("left");
    if (right_->isChecked())
        return QStringLiteral("right");
    return QStringLiteral("center");
}

QPushButton* ImageSettingsGroup::align_button(const QString& align) const {
    if (align == QLatin1String("left"))
        return left_;
    if (align == QLatin1String("right"))
        return right_;
    return center_;
}

// Each widget whose value changes emits settings_changed by itself, so one call can emit up to
// four times, the early ones with some old values still in place. The boxes clamp to their range:
// a width of 3000 is stored as 2000.
void ImageSettingsGroup::set_values(const QString& alt_text, std::optional<int> width, std::optional<int> height,
                                    const QString& align) {
    alt_edit_->setText(alt_text);
    width_box_->setValue(width.value_or(0));
    height_box_->setValue(height.value_or(0));
    align_button(align)->setChecked(true);
}

} // namespace brevlon
