/*
 * Keeps a row of cards in step with one recorded id, selected_. Clicks pass through
 * on_card_clicked to set_selected, which callers may also use directly; it moves the highlight and
 * announces the change. Cards are found by id through get_card, and add_card keeps those ids
 * unique.
 */
#include "ui/common/CardSelectionGroup.h"

#include "ui/common/ProviderCard.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QHBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.components.card_selection_group"));

CardSelectionGroup::CardSelectionGroup(QWidget* parent) : QWidget(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(scaled(12));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool CardSelectionGroup::add_card(ProviderCard* card) {
    if (get_card(card->card_id())) {
        logger.warning(QStringLiteral("Card with ID '%1' already exists in group").arg(card->card_id()));
        return false;
    }
    card->setParent(this);
    cards_.append(card);
    layout_->addWidget(card);
    // The lambda holds its own copy of the id, and using this as context ends the connection when
    // the group is destroyed.
    const QString id = card->card_id();
    connect(card, &ProviderCard::clicked, this, [this, id] { on_card_clicked(id); });
    return true;
}

void CardSelectionGroup::set_selected(const std::optional<QString>& card_id) {
    if (selected_) {
        if (ProviderCard* current = get_card(*selected_))
            current->set_selected(false);
    }
    // Recorded before the signal, so a slot that calls get_selected already sees the new id.
    selected_ = card_id;
    if (!card_id)
        return;
    if (ProviderCard* card = get_card(*card_id)) {
        card->set_selected(true);
        emit selection_changed(*card_id);
    }
}

void CardSelectionGroup::set_card_enabled(const QString& card_id, bool enabled, const QString& tooltip) {
    ProviderCard* card = get_card(card_id);
    if (!card) {
        logger.warning(QStringLiteral("Card '%1' not found in group").arg(card_id));
        return;
    }
    // The card expects a disabled flag, hence the negation.
    card->set_disabled_with_tooltip(!enabled, tooltip);
}

ProviderCard* CardSelectionGroup::get_card(const QString& card_id) const {
    for (ProviderCard* card : cards_) {
        if (card->card_id() == card_id)
            return card;
    }
    return nullptr;
}

void CardSelectionGroup::clear_selection() {
    // Resets every card, not just the recorded one.
    for (ProviderCard* card : cards_)
        card->set_selected(false);
    selected_.reset();
}

void CardSelectionGroup::on_card_clicked(const QString& card_id) {
    // An empty selected_ equals no id, so the first click always gets through. Without this check,
    // clicking the selected card would emit selection_changed again.
    if (selected_ == card_id)
        return;
    set_selected(card_id);
}

} // namespace brevlon
