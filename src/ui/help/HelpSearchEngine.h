#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace brevlon {

struct SearchResult {
    QString topic_id;
    QString title;
    QString file_path;
    QString snippet;
    double score = 0;
    int line_number = 0;
};

// Full-text search over the Markdown help topics of a folder. Every word of
// two or more letters is indexed with its line; a file scores per
// occurrence (more for a line holding the whole query, a word of the title
// or a heading), and scores are relative to the best file.
class HelpSearchEngine {
  public:
    static constexpr int MAX_RESULTS = 20;
    static constexpr double MIN_SCORE = 0.1;
    static constexpr int MAX_SUGGESTIONS = 10;

    explicit HelpSearchEngine(const QString& content_path);

    QString content_path() const { return content_path_; }
    bool is_indexed() const { return indexed_; }
    void build_index();
    QList<SearchResult> search(const QString& query, int max_results = MAX_RESULTS, double min_score = MIN_SCORE);
    QStringList get_suggestions(const QString& prefix, int max_suggestions = MAX_SUGGESTIONS);
    void clear_index();

  private:
    struct Occurrence {
        QString file;
        QString line;
        int line_number;
    };
    void index_file(const QString& path);
    static QStringList words_of(const QString& lower_text);

    QString content_path_;
    bool indexed_ = false;
    QHash<QString, QList<Occurrence>> index_;
    QStringList word_order_;
    QMap<QString, QString> titles_;
};

} // namespace brevlon
