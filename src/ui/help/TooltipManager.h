#pragma once

#include "ui/help/TooltipContent.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace brevlon {

// A central store of tooltip texts keyed by widget id: from a JSON file
// when one is installed, otherwise the built-in table. Registered widgets
// are watched, so one that is destroyed is simply forgotten.
class TooltipManager : public QObject {
    Q_OBJECT

  public:
    // An empty path looks in the usual places.
    explicit TooltipManager(const QString& tooltip_file = QString(), const TooltipConfig& config = TooltipConfig(),
                            QObject* parent = nullptr);

    static QString default_tooltip_file();

    const TooltipConfig& config() const { return config_; }
    QMap<QString, TooltipContent> tooltips() const { return tooltips_; }
    bool is_whats_this_mode() const { return whats_this_mode_; }

    void register_widget(QWidget* widget, const QString& widget_id, const QString& custom_text = QString());
    void unregister_widget(const QString& widget_id);
    std::optional<TooltipContent> get_tooltip_content(const QString& widget_id) const;
    QStringList get_all_widget_ids() const { return tooltips_.keys(); }
    void set_tooltip_content(const QString& widget_id, const QString& short_text, const QString& long_text = QString(),
                             const QString& example = QString(), const QString& help_topic = QString());

    void enter_whats_this_mode();
    void exit_whats_this_mode();
    void show_extended_tooltip(const QString& widget_id);
    void show_help_for_widget(const QString& widget_id);
    QList<TooltipContent> search_tooltips(const QString& query) const;

  signals:
    void tooltip_shown(const QString& widget_id);
    void help_requested(const QString& help_topic);

  private:
    void load(const QString& path);
    void use_builtins();

    TooltipConfig config_;
    QMap<QString, TooltipContent> tooltips_;
    QMap<QString, QPointer<QWidget>> widgets_;
    bool whats_this_mode_ = false;
};

} // namespace brevlon
