#pragma once

#include <QVariantMap>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace brevlon {

// One page of the getting-started wizard: its title, description, validity
// and the data it collects. Secrets a step holds are never part of its data.
class BaseWizardStep : public QWidget {
    Q_OBJECT

  public:
    BaseWizardStep(const QString& title, const QString& description, bool optional, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString description() const { return description_; }
    bool is_optional() const { return optional_; }
    bool is_valid() const { return valid_; }
    // Emits validation_changed only when the state changes.
    void set_valid(bool valid);

    virtual bool validate() { return is_valid(); }
    virtual bool save() { return true; }
    virtual void on_enter();
    virtual void on_leave();
    virtual QVariantMap get_data() const { return {}; }
    // Only keys with non-empty values change the step.
    virtual void set_data(const QVariantMap& data) { Q_UNUSED(data); }

  signals:
    void validation_changed(bool valid);

  protected:
    QVBoxLayout* content_layout() const { return layout_; }
    QLabel* add_heading(const QString& text);
    QLabel* add_description(const QString& text);
    void add_separator();
    // Secondary text at `pixels` (scaled), in the current theme's muted tone.
    static QString muted_style(int pixels);

  private:
    QString title_;
    QString description_;
    bool optional_;
    bool valid_ = false;
    QVBoxLayout* layout_ = nullptr;
};

} // namespace brevlon
