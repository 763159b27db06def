#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace brevlon {

class ProviderCard;

// A row of cards of which at most one is selected, like radio buttons.
// Clicking a card that is not selected selects it; clicking the selected
// card does nothing. Disabling a card does not deselect it.
class CardSelectionGroup : public QWidget {
    Q_OBJECT

  public:
    explicit CardSelectionGroup(QWidget* parent = nullptr);

    // Appends the card (the group takes it over). A second card with an id
    // already present is refused with a warning; returns whether it was added.
    bool add_card(ProviderCard* card);

    std::optional<QString> get_selected() const { return selected_; }
    // Deselects the current card and records the id. When a card has that
    // id it is selected and selection_changed is emitted. An unknown id is
    // recorded but shows no card; nothing selects and emits nothing.
    void set_selected(const std::optional<QString>& card_id);
    // Forwards to the card's set_disabled_with_tooltip; warns for an unknown id.
    void set_card_enabled(const QString& card_id, bool enabled, const QString& tooltip = QString());
    ProviderCard* get_card(const QString& card_id) const;
    // Deselects without emitting.
    void clear_selection();

    QList<ProviderCard*> cards() const { return cards_; }

  signals:
    void selection_changed(const QString& card_id);

  private:
    void on_card_clicked(const QString& card_id);

    QHBoxLayout* layout_ = nullptr;
    QList<ProviderCard*> cards_;
    std::optional<QString> selected_;
};

} // namespace brevlon
