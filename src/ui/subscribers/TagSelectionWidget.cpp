/*
 * Shows tags as tickable chips in a wrapping, scrolling area and adds new ones by name. The chips
 * themselves hold the selection, and get_selected_tags() reads it from them each time.
 * load_chips() makes chips from the repository, and set_selected_tags() adds more for names the
 * list lacks. Toggling a chip emits tags_changed with the whole selection, whereas
 * set_selected_tags() is silent. A typed name goes through on_confirm_new_tag(), which commits the
 * tag before its chip is ticked.
 */
#include "ui/subscribers/TagSelectionWidget.h"

#include "database/Session.h"
#include "database/TransactionGuard.h"
#include "repositories/TagRepository.h"
#include "ui/common/FlowLayout.h"
#include "ui/subscribers/TagChip.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.widgets.tag_selection_widget"));

// Only a reference to the session is kept, and later reloads and additions use it, so it must
// outlive the widget.
TagSelectionWidget::TagSelectionWidget(Session& session, QWidget* parent) : QWidget(parent), session_(session) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setFixedHeight(MIN_AREA_HEIGHT);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus); // the chips take the focus, not the frame around them
    chip_area_ = new QWidget(scroll_);
    flow_ = new FlowLayout(chip_area_, 4, 8);
    scroll_->setWidget(chip_area_);
    layout->addWidget(scroll_);

    add_button_ = new QPushButton(QStringLiteral("+ Add New Tag"), this);
    add_button_->setStyleSheet(QStringLiteral("QPushButton { color: #3498db; border: 1px dashed #3498db; "
                                              "border-radius: 12px; padding: 4px 10px; background: transparent; }"));
    input_row_ = new QWidget(this);
    auto* row = new QHBoxLayout(input_row_);
    row->setContentsMargins(0, 0, 0, 0);
    input_ = new QLineEdit(input_row_);
    input_->setPlaceholderText(QStringLiteral("Enter tag name..."));
    input_->setMaxLength(50);
    input_->setAccessibleName(QStringLiteral("New tag name"));
    confirm_button_ = new QPushButton(QStringLiteral("Add"), input_row_);
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), input_row_);
    row->addWidget(input_, 1);
    row->addWidget(confirm_button_);
    row->addWidget(cancel_button_);
    input_row_->hide();
    auto* add_row = new QHBoxLayout();
    add_row->addWidget(add_button_);
    add_row->addStretch();
    layout->addLayout(add_row);
    layout->addWidget(input_row_);
    input_error_ = new QLabel(this);
    input_error_->setTextFormat(Qt::PlainText);
    input_error_->setWordWrap(true);
    input_error_->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(text_tone_colour(TextTone::ERROR).name()).arg(scaled(11)));
    input_error_->hide();
    layout->addWidget(input_error_);
    // A shown error disappears as soon as the text is edited.
    connect(input_, &QLineEdit::textChanged, input_error_, &QLabel::hide);

    connect(add_button_, &QPushButton::clicked, this, [this] { show_input(true); });
    connect(cancel_button_, &QPushButton::clicked, this, [this] { show_input(false); });
    connect(confirm_button_, &QPushButton::clicked, this, &TagSelectionWidget::on_confirm_new_tag);
    // Return in the field adds the tag and nothing else: no dialog's default button sees it.
    input_->installEventFilter(this);
    // A change of viewport width rewraps the chips, so its resize events are watched to refit the
    // height.
    scroll_->viewport()->installEventFilter(this);
    for (QPushButton* button : {add_button_, confirm_button_, cancel_button_})
        button->setAutoDefault(false);
    // Comes last because adding chips uses the scroll area, the flow layout and all the buttons in
    // the tab order.
    load_chips();
}

bool TagSelectionWidget::eventFilter(QObject* watched, QEvent* event) {
    // Falls through on purpose: the viewport still has to handle its own resize.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        fit_chip_area();
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            on_confirm_new_tag();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TagSelectionWidget::load_chips() {
    // Deletion is deferred, which lets a reload be started from a chip's own signal. Until then
    // the old chips are out of the layout and hidden, so they take no space beside the new ones.
    for (TagChip* chip : std::as_const(chips_)) {
        flow_->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    chips_.clear();
    // A failed read is logged and not passed on, so the widget can still be built and used.
    try {
        for (const Tag& tag : TagRepository(session_).get_all_sorted())
            add_chip(tag);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to load tags: %1").arg(QString::fromUtf8(e.what())));
    }
    fit_chip_area();
}

TagChip* TagSelectionWidget::add_chip(const Tag& tag) {
    auto* chip = new TagChip(tag, chip_area_);
    flow_->addWidget(chip);
    chips_.append(chip);
    // The chip updates its state before it signals, so the list sent already includes the change.
    // The whole selection goes out, not just the tag that was toggled.
    connect(chip, &TagChip::toggled, this, [this] { emit tags_changed(get_selected_tags()); });
    order_focus_chain();
    fit_chip_area();
    return chip;
}

void TagSelectionWidget::fit_chip_area() {
    // The viewport may have no width before the first layout; the chip area's width stands in, and
    // the height query below gets at least 1.
    const int width = scroll_->viewport()->width() > 0 ? scroll_->viewport()->width() : chip_area_->width();
    const int wanted = flow_->heightForWidth(std::max(width, 1)) + 2 * scroll_->frameWidth();
    // With limits of 60 and 150, a wanted height of 40 gives 60, 90 stays 90, and 400 gives 150
    // with scrolling.
    const int height = std::clamp(wanted, MIN_AREA_HEIGHT, MAX_AREA_HEIGHT);
    // This also runs from the resize filter, so an unchanged height is left alone to avoid another
    // round of layout.
    if (scroll_->height() != height)
        scroll_->setFixedHeight(height);
}

void TagSelectionWidget::order_focus_chain() {
    // Qt puts a newly created widget at the end of the focus chain, behind the add buttons, so the
    // order is rebuilt after each added chip. Neighbours are linked in pairs: A, B, C gives A to
    // B, then B to C.
    QList<QWidget*> chain;
    for (TagChip* chip : std::as_const(chips_))
        chain << chip->button();
    chain << add_button_ << input_ << confirm_button_ << cancel_button_;
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Returns the first match in chip order, or null. The name is not trimmed here; callers do that.
TagChip* TagSelectionWidget::chip_named(const QString& name) const {
    for (TagChip* chip : chips_)
        if (chip->tag_name().compare(name, Qt::CaseInsensitive) == 0)
            return chip;
    return nullptr;
}

bool TagSelectionWidget::has_tag(const QString& name) const {
    return chip_named(name.trimmed()) != nullptr;
}

QStringList TagSelectionWidget::get_selected_tags() const {
    QStringList names;
    for (const TagChip* chip : chips_)
        if (chip->is_checked())
            names << chip->tag_name();
    return names;
}

void TagSelectionWidget::set_selected_tags(const QStringList& names) {
    // Every tag the subscriber has gets a chip, listed or not, so it can be seen and removed.
    for (const QString& name : names) {
        // Each new chip joins chips_ before the next name is looked up, so "VIP" followed by "vip"
        // makes only one chip.
        if (!name.trimmed().isEmpty() && !chip_named(name.trimmed())) {
            auto* chip = new TagChip(name.trimmed(), chip_area_);
            flow_->addWidget(chip);
            chips_.append(chip);
            connect(chip, &TagChip::toggled, this, [this] { emit tags_changed(get_selected_tags()); });
            order_focus_chain();
            fit_chip_area();
        }
    }
    for (TagChip* chip : std::as_const(chips_)) {
        const bool wanted = std::any_of(names.cbegin(), names.cend(), [&](const QString& name) {
            return name.compare(chip->tag_name(), Qt::CaseInsensitive) == 0;
        });
        // Chips that are not named get unticked, so an empty list clears the selection. The false
        // keeps toggled, and with it tags_changed, from being emitted.
        chip->set_checked(wanted, false);
    }
}

void TagSelectionWidget::refresh_tags() {
    // Has to be read before load_chips() drops the chips. A ticked tag that is no longer listed
    // comes back as an unlisted chip, while an unticked unlisted one disappears.
    const QStringList checked = get_selected_tags();
    load_chips();
    set_selected_tags(checked);
}

void TagSelectionWidget::clear_selection() {
    // The chips are unticked silently so that listeners get one signal instead of one per chip. It
    // is sent even if nothing was ticked.
    for (TagChip* chip : std::as_const(chips_))
        chip->set_checked(false, false);
    emit tags_changed({});
}

void TagSelectionWidget::show_input(bool shown) {
    // Closing drops the typed text and the error, so the field opens empty next time.
    if (!shown) {
        input_->clear();
        input_error_->hide();
    }
    input_row_->setVisible(shown);
    add_button_->setVisible(!shown);
    if (shown)
        input_->setFocus();
}

void TagSelectionWidget::on_confirm_new_tag() {
    const QString name = input_->text().trimmed();
    if (name.isEmpty())
        return;
    // Non-null by the time it is used below: a created tag gets a chip, an existing one is found
    // or given a chip, and a failure returns early.
    TagChip* chip = nullptr;
    try {
        TransactionGuard guard(session_, QStringLiteral("add tag"));
        auto [tag, created] = TagRepository(session_).get_or_create(name);
        // Committed before any chip is added or signal sent, so a listener to tag_created never
        // acts on a tag that is not yet stored.
        guard.commit();
        if (created) {
            chip = add_chip(tag);
            emit tag_created(tag.name());
        } else {
            // Searches by the name the repository returned, not by the typed text.
            chip = chip_named(tag.name());
            if (!chip)
                chip = add_chip(tag); // created elsewhere since the chips were loaded
        }
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Could not add tag '%1': %2").arg(name, QString::fromUtf8(e.what())));
        // Say why instead of doing nothing.
        input_error_->setText(QString::fromUtf8(e.what()));
        // The row stays open with the typed text, so the user can correct it and try again.
        input_error_->show();
        return;
    }
    // Ticking emits tags_changed, which for a new tag follows tag_created. A tag already ticked
    // sends nothing and the row just closes.
    if (!chip->is_checked())
        chip->set_checked(true, true);
    show_input(false);
}

} // namespace brevlon
