/*
 * Connects topic ids, contexts and searches to the help files and tells listeners which topic to
 * show. Requests for a widget or a context are first turned into a topic id, then join the history
 * and go out as a help_requested signal. Going back or forward only moves the position within that
 * history and signals again. Content is read from disk at each call, while searches go through the
 * engine's index.
 */
#include "ui/help/HelpSystem.h"

#include "utils/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.help.help_system"));

namespace {

// Topics in the features subfolder need an entry here, since the fallback in topic_file looks only
// in the top folder. "index" and "quick-start" open the same file.
const QMap<QString, QString>& known_files() {
    static const QMap<QString, QString> files{
        {QStringLiteral("index"), QStringLiteral("quick-start.md")},
        {QStringLiteral("quick-start"), QStringLiteral("quick-start.md")},
        {QStringLiteral("getting-started"), QStringLiteral("getting-started.md")},
        {QStringLiteral("troubleshooting"), QStringLiteral("troubleshooting.md")},
        {QStringLiteral("faq"), QStringLiteral("faq.md")},
        {QStringLiteral("error-messages"), QStringLiteral("error-messages.md")},
        {QStringLiteral("subscriber-management"), QStringLiteral("features/subscriber-management.md")},
        {QStringLiteral("import-export"), QStringLiteral("features/import-export.md")},
        {QStringLiteral("campaign-creation"), QStringLiteral("features/campaign-creation.md")},
        {QStringLiteral("template-system"), QStringLiteral("features/template-system.md")},
        {QStringLiteral("scheduling"), QStringLiteral("features/scheduling.md")},
        {QStringLiteral("analytics"), QStringLiteral("features/analytics.md")},
        {QStringLiteral("segmentation"), QStringLiteral("features/segmentation.md")},
        {QStringLiteral("configuration"), QStringLiteral("features/configuration.md")},
    };
    return files;
}

} // namespace

// The engine is built from content_path_, so that member must stay declared before engine_:
// members are initialized in order of declaration.
HelpSystem::HelpSystem(const QString& help_content_path, QObject* parent)
    : QObject(parent), content_path_(help_content_path.isEmpty() ? default_content_path() : help_content_path),
      engine_(content_path_) {}

QString HelpSystem::default_content_path() {
    const QStringList candidates{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("docs/user-guide")),
        QDir::current().filePath(QStringLiteral("docs/user-guide")),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources/help")),
    };
    for (const QString& candidate : candidates)
        if (QDir(candidate).exists())
            return candidate;
    // With no folder present the first candidate is still returned, so the path is never empty and
    // the engine can name it in its warning.
    return candidates.first();
}

bool HelpSystem::is_valid_topic_id(const QString& topic_id) {
    // Slashes and dots are refused, so "features/scheduling" is not an id but "scheduling" is. An
    // empty id fails too.
    static const QRegularExpression allowed(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    return allowed.match(topic_id).hasMatch();
}

QString HelpSystem::topic_file(const QString& topic_id) const {
    if (!is_valid_topic_id(topic_id))
        return QString();
    const QDir folder(content_path_);
    if (const auto it = known_files().constFind(topic_id); it != known_files().constEnd())
        return folder.filePath(*it);
    // An id outside the table can still name a file in the top folder: "whats-new" finds
    // whats-new.md.
    const QString own = folder.filePath(topic_id + QStringLiteral(".md"));
    return QFile::exists(own) ? own : QString();
}

std::optional<QString> HelpSystem::get_topic_content(const QString& topic_id) const {
    const QString path = topic_file(topic_id);
    // A known id gets its path without a look at the disk, so existence is checked here. A missing
    // file gives nullopt silently; one that cannot be opened is also logged.
    if (path.isEmpty() || !QFile::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logger.error(QStringLiteral("Failed to read help topic %1: %2").arg(topic_id, file.errorString()));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

void HelpSystem::show_topic(const QString& topic_id) {
    // A new topic drops the entries ahead of the position, as in a browser: with a, b, c and
    // position 0, showing d leaves a, d and position 1.
    if (position_ < history_.size() - 1)
        history_ = history_.mid(0, position_ + 1);
    // Showing the current topic again adds no entry, but the signal is still sent.
    if (history_.isEmpty() || history_.last() != topic_id)
        history_ << topic_id;
    // Drops the oldest entries past the limit; the position is set afterwards because removal
    // shifts the indexes.
    while (history_.size() > MAX_HISTORY)
        history_.removeFirst();
    position_ = static_cast<int>(history_.size()) - 1;
    emit help_requested(topic_id);
}

void HelpSystem::show_help_for_widget(const QWidget* widget) {
    // A widget without a context clears the stored one and opens the index topic.
    current_context_ = mapper_.get_context_for_widget(widget);
    show_topic(current_context_ ? current_context_->topic_id : QStringLiteral("index"));
}

void HelpSystem::show_context_help(const QString& context_id) {
    current_context_ = mapper_.get_context(context_id);
    // An unknown context id is logged and also falls back to the index topic.
    if (!current_context_)
        logger.warning(QStringLiteral("No context found for ID: %1").arg(context_id));
    show_topic(current_context_ ? current_context_->topic_id : QStringLiteral("index"));
}

QList<SearchResult> HelpSystem::search(const QString& query) {
    // Uses the engine's default limits; the same list is both signalled and returned.
    const QList<SearchResult> results = engine_.search(query);
    emit search_completed(results);
    return results;
}

void HelpSystem::go_back() {
    if (!can_go_back())
        return;
    // Moves before signalling, so a listener that asks can_go_back sees the new state. Calling
    // show_topic here would cut off the entries ahead.
    --position_;
    emit help_requested(history_.at(position_));
}

void HelpSystem::go_forward() {
    if (!can_go_forward())
        return;
    ++position_;
    emit help_requested(history_.at(position_));
}

void HelpSystem::clear_history() {
    history_.clear();
    // At -1 both directions are refused. No signal is sent, and the current context is kept.
    position_ = -1;
}

std::optional<QString> HelpSystem::get_whats_new_content() const {
    QFile file(QDir(content_path_).filePath(QStringLiteral("whats-new.md")));
    // A missing file is treated like an unreadable one: nullopt, with nothing logged.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

QList<std::pair<QString, QString>> HelpSystem::get_available_topics() {
    // Each id here is a key of known_files. "index" is left out because it would list the quick
    // start twice. The titles are fixed and not read from the files' headings.
    return {{QStringLiteral("quick-start"), QStringLiteral("Quick Start Guide")},
            {QStringLiteral("getting-started"), QStringLiteral("Getting Started Wizard")},
            {QStringLiteral("subscriber-management"), QStringLiteral("Subscriber Management")},
            {QStringLiteral("import-export"), QStringLiteral("Import and Export")},
            {QStringLiteral("campaign-creation"), QStringLiteral("Campaign Creation")},
            {QStringLiteral("template-system"), QStringLiteral("Template System")},
            {QStringLiteral("scheduling"), QStringLiteral("Scheduling")},
            {QStringLiteral("analytics"), QStringLiteral("Analytics")},
            {QStringLiteral("segmentation"), QStringLiteral("Segmentation")},
            {QStringLiteral("configuration"), QStringLiteral("Configuration")},
            {QStringLiteral("troubleshooting"), QStringLiteral("Troubleshooting")},
            {QStringLiteral("faq"), QStringLiteral("FAQ")},
            {QStringLiteral("error-messages"), QStringLiteral("Error Messages")}};
}

} // namespace brevlon
