#pragma once

#include "services/sending/ProviderKind.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace brevlon {

class SettingsManager;
class SettingsProblems;
class ThemeManager;

// The "Preferences" tab: font size and theme, sending defaults, privacy and
// tracking, and the data kept by the application.
class PreferencesSettingsTab : public QWidget {
    Q_OBJECT

  public:
    PreferencesSettingsTab(SettingsManager& settings, ThemeManager& theme, QWidget* parent = nullptr);

    void load();
    void store();
    void validate(SettingsProblems& problems) const;
    void reset();

    // The tracking boxes follow the provider and what its account allows
    // (unknown until a connection test).
    void set_tracking_availability(std::optional<ProviderKind> provider, std::optional<bool> opens,
                                   std::optional<bool> clicks);
    // Applies the chosen font size and theme without storing them.
    void preview();

  signals:
    void changed();
    void preview_applied();
    void export_requested();

  private:
    QGroupBox* build_accessibility_group();
    QGroupBox* build_email_defaults_group();
    QGroupBox* build_privacy_group();
    QGroupBox* build_data_group();
    void update_tracking_boxes();
    void style_unsubscribe_link_check();
    bool stored_tracking_value(const QCheckBox* box, std::optional<bool> state, bool wish) const;

    SettingsManager& settings_;
    ThemeManager& theme_;

    std::optional<ProviderKind> provider_;
    std::optional<bool> open_tracking_;
    std::optional<bool> click_tracking_;
    // What the user wants for the tracking boxes while they are disabled.
    bool track_opens_wish_ = false;
    bool track_clicks_wish_ = false;

    QSpinBox* font_size_spin_ = nullptr;
    QComboBox* theme_combo_ = nullptr;
    QPushButton* preview_button_ = nullptr;
    QSpinBox* batch_size_spin_ = nullptr;
    QSpinBox* rate_limit_spin_ = nullptr;
    QSpinBox* retry_spin_ = nullptr;
    QSpinBox* daily_limit_spin_ = nullptr;
    QCheckBox* unsubscribe_link_check_ = nullptr;
    QCheckBox* track_opens_check_ = nullptr;
    QCheckBox* track_clicks_check_ = nullptr;
    QLineEdit* database_path_edit_ = nullptr;
    QPushButton* export_button_ = nullptr;
};

} // namespace brevlon
