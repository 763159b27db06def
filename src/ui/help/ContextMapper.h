#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace brevlon {

// A screen of the application and the help topic that explains it.
struct HelpContext {
    QString context_id;
    QString topic_id;
    QString title;
    QString description;
    QStringList keywords;
    std::optional<QString> parent_context;
};

// Maps screens and widget classes to help topics. Class names are compared
// without their namespace, so a widget's own class or any base class that
// is mapped gives its context.
class ContextMapper {
  public:
    ContextMapper();

    QList<HelpContext> contexts() const { return contexts_; }
    // Replaces a context of the same id.
    void register_context(const HelpContext& context);
    void register_widget_mapping(const QString& class_name, const QString& context_id);
    std::optional<HelpContext> get_context(const QString& context_id) const;
    std::optional<HelpContext> get_context_for_widget(const QWidget* widget) const;
    // Contexts whose keywords contain the keyword or are contained in it, ignoring case.
    QList<HelpContext> get_context_by_keyword(const QString& keyword) const;
    QStringList get_all_topic_ids() const;

    // "brevlon::AddSubscriberDialog" -> "AddSubscriberDialog".
    static QString plain_class_name(const char* class_name);

  private:
    QList<HelpContext> contexts_;
    QMap<QString, QString> widget_mappings_;
};

} // namespace brevlon
