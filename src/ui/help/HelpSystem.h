#pragma once

#include "ui/help/ContextMapper.h"
#include "ui/help/HelpSearchEngine.h"

#include <QObject>

#include <optional>

class QWidget;

namespace brevlon {

// Topic help over a folder of Markdown files: resolves topic ids to files,
// keeps a back/forward history of the topics shown and searches them.
// Topic ids are letters, digits, "_" and "-" only, so no id reaches a file
// outside the folder.
class HelpSystem : public QObject {
    Q_OBJECT

  public:
    static constexpr int MAX_HISTORY = 50;

    explicit HelpSystem(const QString& help_content_path = QString(), QObject* parent = nullptr);

    static QString default_content_path();
    static bool is_valid_topic_id(const QString& topic_id);

    QString help_content_path() const { return content_path_; }
    ContextMapper& context_mapper() { return mapper_; }
    HelpSearchEngine& search_engine() { return engine_; }
    QStringList history() const { return history_; }
    std::optional<HelpContext> current_context() const { return current_context_; }

    void show_help_for_widget(const QWidget* widget);
    void show_topic(const QString& topic_id);
    void show_context_help(const QString& context_id);
    QList<SearchResult> search(const QString& query);
    // The topic's file, or empty when the id is not valid or there is no file.
    QString topic_file(const QString& topic_id) const;
    std::optional<QString> get_topic_content(const QString& topic_id) const;
    bool can_go_back() const { return position_ > 0; }
    bool can_go_forward() const { return position_ >= 0 && position_ < history_.size() - 1; }
    void go_back();
    void go_forward();
    void clear_history();
    std::optional<QString> get_whats_new_content() const;
    // Id and title, in the order of the guide.
    static QList<std::pair<QString, QString>> get_available_topics();

  signals:
    void help_requested(const QString& topic_id);
    void search_completed(const QList<brevlon::SearchResult>& results);

  private:
    QString content_path_;
    ContextMapper mapper_;
    HelpSearchEngine engine_;
    QStringList history_;
    int position_ = -1;
    std::optional<HelpContext> current_context_;
};

} // namespace brevlon
