#pragma once

#include <QFrame>
#include <QVariantMap>

class QPushButton;

namespace brevlon {

// One template in the gallery: category badge, preview button, name,
// description and subject. It tracks hover and reports presses.
class TemplateCard : public QFrame {
    Q_OBJECT

  public:
    explicit TemplateCard(const QVariantMap& tmpl, QWidget* parent = nullptr);

    const QVariantMap& template_data() const { return template_; }
    QString name() const;
    bool is_selected() const { return selected_; }
    void set_selected(bool selected);
    QPushButton* preview_button() const { return preview_button_; }

    // The badge colour of a category value; plain-text categories get grey.
    static QString category_color(const QString& category);

  signals:
    void clicked();
    void double_clicked();
    void preview_clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void update_style();

    QVariantMap template_;
    bool selected_ = false;
    bool hovered_ = false;
    QPushButton* preview_button_ = nullptr;
};

} // namespace brevlon
