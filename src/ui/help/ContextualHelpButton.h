#pragma once

#include <QPushButton>

namespace brevlon {

// A small round "?" that asks for a help topic.
class ContextualHelpButton : public QPushButton {
    Q_OBJECT

  public:
    explicit ContextualHelpButton(const QString& help_topic,
                                  const QString& tooltip = QStringLiteral("Click for more information"),
                                  QWidget* parent = nullptr);

    QString help_topic() const { return help_topic_; }

  signals:
    void help_clicked(const QString& help_topic);

  private:
    QString help_topic_;
};

} // namespace brevlon
