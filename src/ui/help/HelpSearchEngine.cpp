/*
 * Builds an in-memory word index of a folder's Markdown files and answers ranked searches and
 * prefix suggestions from it. The first query builds the index; later ones reuse it, so changed
 * files show up only after a rebuild or after the index is cleared. If the folder does not exist
 * the index stays unbuilt, and the next query tries again.
 */
#include "ui/help/HelpSearchEngine.h"

#include "utils/Logger.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.help.search_engine"));

HelpSearchEngine::HelpSearchEngine(const QString& content_path) : content_path_(content_path) {}

void HelpSearchEngine::clear_index() {
    index_.clear();
    word_order_.clear();
    titles_.clear();
    indexed_ = false;
}

// Expects lower-case text, as only a-z match. Digits and underscores count as word characters, so
// "utf8" yields nothing, and "e-mail" yields just "mail". Repeats are kept because each one
// scores.
QStringList HelpSearchEngine::words_of(const QString& lower_text) {
    static const QRegularExpression word(QStringLiteral("\\b[a-z]{2,}\\b"));
    QStringList words;
    for (auto it = word.globalMatch(lower_text); it.hasNext();)
        words << it.next().captured(0);
    return words;
}

void HelpSearchEngine::build_index() {
    clear_index();
    if (!QDir(content_path_).exists()) {
        logger.warning(QStringLiteral("Help content path does not exist: %1").arg(content_path_));
        return;
    }
    QStringList files;
    for (QDirIterator it(content_path_, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    // Sorting makes the indexing order repeatable; suggestions and the order of equal scores
    // depend on it.
    files.sort();
    for (const QString& file : files)
        index_file(file);
    indexed_ = true;
    logger.info(QStringLiteral("Indexed %1 help files, %2 words").arg(titles_.size()).arg(index_.size()));
}

void HelpSearchEngine::index_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logger.error(QStringLiteral("Failed to index %1: %2").arg(path, file.errorString()));
        return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    static const QRegularExpression heading(QStringLiteral("^#+\\s+(.*)$"));
    QString title;
    for (const QString& line : lines)
        if (const QRegularExpressionMatch match = heading.match(line); match.hasMatch()) {
            title = match.captured(1).trimmed();
            break;
        }
    // Without a usable heading the title comes from the file name: "import-export.md" becomes
    // "Import Export". Two hyphens in a row give an empty word, which has no first letter to
    // raise.
    if (title.isEmpty()) {
        QStringList words =
            QFileInfo(path).completeBaseName().replace(QLatin1Char('-'), QLatin1Char(' ')).split(QLatin1Char(' '));
        for (QString& word : words)
            if (!word.isEmpty())
                word[0] = word[0].toUpper();
        title = words.join(QLatin1Char(' '));
    }
    titles_.insert(path, title);
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        for (const QString& word : words_of(lines[i].toLower())) {
            // The hash has no order of its own, so the order of first appearance is kept beside
            // it.
            if (!index_.contains(word))
                word_order_ << word;
            index_[word].append(Occurrence{path, trimmed, i + 1});
        }
    }
}

// Each occurrence of a query word adds to its file's total. For "import file", the word "import"
// in the line "# Import file" of a topic with that title scores 1 + 2 + 1.5 + 1 = 5.5, and "file"
// adds as much, making 11.
QList<SearchResult> HelpSearchEngine::search(const QString& query, int max_results, double min_score) {
    if (!indexed_)
        build_index();
    const QString lower_query = query.trimmed().toLower();
    QStringList query_words = words_of(lower_query);
    query_words.removeDuplicates();
    // A query of single letters or digits leaves no words and finds nothing.
    if (query_words.isEmpty())
        return {};
    struct FileScore {
        double total = 0;
        QString snippet;
        int line_number = 0;
        int order = 0;
    };
    QMap<QString, FileScore> scores;
    int order = 0;
    for (const QString& word : query_words) {
        for (const Occurrence& occurrence : index_.value(word)) {
            double score = 1;
            if (occurrence.line.toLower().contains(lower_query))
                score += 2;
            if (titles_.value(occurrence.file).toLower().contains(word))
                score += 1.5;
            if (occurrence.line.startsWith(QLatin1Char('#')))
                score += 1;
            auto it = scores.find(occurrence.file);
            if (it == scores.end()) {
                // The first hit supplies the snippet, and a later one replaces it if it earned any
                // bonus, so the last such line is shown.
                it = scores.insert(occurrence.file, FileScore{0, occurrence.line, occurrence.line_number, order++});
            } else if (score > 1) {
                it->snippet = occurrence.line;
                it->line_number = occurrence.line_number;
            }
            it->total += score;
        }
    }
    double best = 0;
    for (const FileScore& score : scores)
        best = std::max(best, score.total);
    QList<std::pair<FileScore, QString>> ranked;
    // With a best total of 11, a file with 1 has a share of about 0.09 and falls below the default
    // minimum of 0.1.
    for (auto it = scores.cbegin(); it != scores.cend(); ++it)
        if (best > 0 && it->total / best >= min_score)
            ranked.append({*it, it.key()});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        // Equal totals keep the order in which the files were first hit.
        return a.first.total != b.first.total ? a.first.total > b.first.total : a.first.order < b.first.order;
    });
    static const QRegularExpression markup(QStringLiteral("[#*_`\\[\\]]"));
    QList<SearchResult> results;
    for (const auto& [score, file] : ranked) {
        if (results.size() >= max_results)
            break;
        // Turns the path into a topic id: "features/import-export.md" loses its suffix, becomes
        // "features-import-export" and ends as "import-export", the id HelpSystem knows.
        QString topic = QDir(content_path_).relativeFilePath(file);
        topic.chop(QFileInfo(file).suffix().size() + 1);
        topic.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
        if (topic.startsWith(QLatin1String("features-")))
            topic = topic.mid(9);
        QString snippet = QString(score.snippet).remove(markup).trimmed();
        if (snippet.size() > 150)
            snippet = snippet.left(150) + QStringLiteral("...");
        results << SearchResult{topic, titles_.value(file), file, snippet, score.total / best, score.line_number};
    }
    return results;
}

QStringList HelpSearchEngine::get_suggestions(const QString& prefix, int max_suggestions) {
    if (!indexed_)
        build_index();
    if (prefix.size() < 2)
        return {};
    const QString lower = prefix.toLower();
    QStringList found;
    // The limit applies in indexing order and sorting follows, so these are the first matches met,
    // not the alphabetically first ones.
    for (const QString& word : word_order_) {
        if (found.size() >= max_suggestions)
            break;
        if (word.startsWith(lower))
            found << word;
    }
    found.sort();
    return found;
}

} // namespace brevlon
