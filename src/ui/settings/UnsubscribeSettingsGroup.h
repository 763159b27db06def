#pragma once

#include "services/sending/ProviderKind.h"

#include <QGroupBox>

#include <optional>

class QLabel;
class QLineEdit;

namespace brevlon {

class CardSelectionGroup;
class SettingsManager;
class SettingsProblems;

// "Unsubscribe Method": the provider's subscription tracking or a mailto
// request, and the address such requests go to.
class UnsubscribeSettingsGroup : public QGroupBox {
    Q_OBJECT

  public:
    // Card ids.
    static const QString TRACKING;
    static const QString MAILTO;

    explicit UnsubscribeSettingsGroup(SettingsManager& settings, QWidget* parent = nullptr);

    void load();
    void store();
    void validate(SettingsProblems& problems) const;
    void reset();

    std::optional<QString> method() const;
    // Enables the methods the provider offers and selects the one it forces.
    void update_availability(std::optional<ProviderKind> provider, std::optional<bool> subscription_tracking);

  signals:
    void changed();
    void method_changed();

  private:
    void on_method_changed();

    SettingsManager& settings_;
    CardSelectionGroup* cards_ = nullptr;
    QLineEdit* email_edit_ = nullptr;
    QLabel* explanation_ = nullptr;
};

} // namespace brevlon
