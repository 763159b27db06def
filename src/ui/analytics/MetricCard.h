#pragma once

#include <QColor>
#include <QFrame>

class QLabel;

namespace brevlon {

// A framed card with a title, a large value and an optional subtitle;
// clickable cards emit clicked. Colours follow the theme and are re-applied
// when it changes.
class MetricCard : public QFrame {
    Q_OBJECT

  public:
    explicit MetricCard(const QString& title, const QString& value = QStringLiteral("0"),
                        const QString& subtitle = QString(), bool clickable = false, QWidget* parent = nullptr);

    void set_value(const QString& text);
    void set_subtitle(const QString& text);
    QString get_value() const;
    QString get_title() const;
    QString get_subtitle() const;
    bool is_clickable() const { return clickable_; }

    // Colours the value only (an invalid colour returns to the theme's); the
    // card keeps its theme style.
    void set_value_colour(const QColor& colour);
    QColor value_colour() const { return value_colour_; }

    QLabel* title_label() const { return title_; }
    QLabel* value_label() const { return value_; }
    QLabel* subtitle_label() const { return subtitle_; }

    void apply_theme();

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // A disabled card is drawn in muted colours.
    void changeEvent(QEvent* event) override;

  private:
    bool clickable_;
    QColor value_colour_;
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

} // namespace brevlon
