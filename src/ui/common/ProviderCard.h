#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace brevlon {

// A large clickable card with a title and a description, one choice of a
// CardSelectionGroup. A disabled card ignores clicks and explains why in
// its tooltip.
class ProviderCard : public QFrame {
    Q_OBJECT

  public:
    ProviderCard(const QString& card_id, const QString& title, const QString& description, QWidget* parent = nullptr);

    const QString& card_id() const { return card_id_; }
    const QString& title() const { return title_; }
    const QString& description() const { return description_; }
    bool is_selected() const { return selected_; }

    // Restyles only when the state changes.
    void set_selected(bool selected);
    // Disables or enables the card. A disabled card with a tooltip shows it;
    // otherwise the tooltip is the description.
    void set_disabled_with_tooltip(bool disabled, const QString& tooltip = QString());

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Space or Enter chooses the card, as a click does.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void apply_style();
    // Sizes follow the application's font, also when it changes later.
    void apply_sizes();

    QString card_id_;
    QString title_;
    QString description_;
    bool selected_ = false;
    QLabel* title_label_ = nullptr;
    QLabel* description_label_ = nullptr;
};

} // namespace brevlon
