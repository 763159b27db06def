#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace brevlon {

class SettingsManager;
class SettingsProblems;

// The "Sender Info" tab: the organisation, the sender identity and a
// preview of the headers it makes.
class SenderSettingsTab : public QWidget {
    Q_OBJECT

  public:
    explicit SenderSettingsTab(SettingsManager& settings, QWidget* parent = nullptr);

    void load();
    void store();
    void validate(SettingsProblems& problems) const;
    void reset();

    QString reply_to() const;

  signals:
    void changed();
    void identity_changed();

  private:
    void update_preview();

    SettingsManager& settings_;
    QLineEdit* org_name_edit_ = nullptr;
    QPlainTextEdit* org_address_edit_ = nullptr;
    QLineEdit* from_name_edit_ = nullptr;
    QLineEdit* from_email_edit_ = nullptr;
    QLineEdit* reply_to_edit_ = nullptr;
    QLabel* header_preview_ = nullptr;
};

} // namespace brevlon
