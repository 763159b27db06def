#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>

class QFormLayout;
class QLineEdit;
class QPushButton;

namespace brevlon {

// The side panel of the template preview: one field per token, prefilled
// with sample values, so the user can see the mail with other data.
class PersonalizationPanel : public QWidget {
    Q_OBJECT

  public:
    explicit PersonalizationPanel(QWidget* parent = nullptr);

    // One field per name, in the given order, prefilled from the samples.
    void set_tokens(const QStringList& names);
    QMap<QString, QString> get_values() const;
    // Refills every field from freshly built samples (the settings are read again).
    void reset_to_defaults();

    QLineEdit* field(const QString& token) const { return fields_.value(token); }
    QPushButton* reset_button() const { return reset_button_; }

  signals:
    void values_changed();

  private:
    QStringList tokens_;
    QMap<QString, QLineEdit*> fields_;
    QWidget* form_host_ = nullptr;
    QFormLayout* form_ = nullptr;
    QPushButton* reset_button_ = nullptr;
};

} // namespace brevlon
