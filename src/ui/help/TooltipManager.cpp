/*
 * Holds the tooltip texts by widget id and applies them to registered widgets. The constructor
 * loads them from a JSON file, or takes the built-in set when that file is missing, broken or
 * empty. Texts and widgets are kept in separate maps joined by the id, so either can exist without
 * the other. Help topics are not opened here but requested by signal.
 */
#include "ui/help/TooltipManager.h"

#include "ui/help/BuiltinTooltips.h"
#include "utils/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolTip>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.widgets.tooltip_manager"));

TooltipManager::TooltipManager(const QString& tooltip_file, const TooltipConfig& config, QObject* parent)
    : QObject(parent), config_(config) {
    load(tooltip_file.isEmpty() ? default_tooltip_file() : tooltip_file);
}

QString TooltipManager::default_tooltip_file() {
    const QStringList candidates{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources/tooltips/tooltips.json")),
        QDir::current().filePath(QStringLiteral("src/resources/tooltips/tooltips.json")),
    };
    for (const QString& candidate : candidates)
        if (QFile::exists(candidate))
            return candidate;
    // Returned even when neither file exists; load then logs the path and uses the built-in texts.
    return candidates.first();
}

void TooltipManager::use_builtins() {
    // Clears first so that the built-in set stands alone; a repeated id keeps its last entry.
    tooltips_.clear();
    for (const TooltipContent& content : builtin_tooltips())
        tooltips_.insert(content.widget_id, content);
}

void TooltipManager::load(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        logger.info(QStringLiteral("Tooltip file not found: %1; using built-in tooltips").arg(path));
        use_builtins();
        return;
    }
    QJsonParseError error;
    // Parsing is skipped when the file does not open, which leaves the parse error unset; the
    // check below therefore tests isOpen as well and picks the message to match.
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    // Each step yields an empty value when the key is missing or has another type, so this can run
    // before the errors are checked.
    const QJsonObject entries = document.object().value(QStringLiteral("tooltips")).toObject();
    if (!file.isOpen() || error.error != QJsonParseError::NoError || !document.isObject()) {
        logger.error(QStringLiteral("Failed to load tooltips from %1: %2")
                         .arg(path, file.isOpen() ? error.errorString() : file.errorString()));
        use_builtins();
        return;
    }
    // A file that holds no tooltips would leave every widget without one.
    if (entries.isEmpty()) {
        logger.warning(QStringLiteral("Tooltip file %1 holds no tooltips; using built-in tooltips").arg(path));
        use_builtins();
        return;
    }
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // An entry that is not an object, or that lacks a field, gives empty strings instead of an
        // error. The JSON key serves as the widget id.
        const QJsonObject item = it.value().toObject();
        TooltipContent content{it.key(),
                               item.value(QStringLiteral("short")).toString(),
                               item.value(QStringLiteral("long")).toString(),
                               item.value(QStringLiteral("example")).toString(),
                               item.value(QStringLiteral("help_topic")).toString(),
                               {}};
        for (const QJsonValue& keyword : item.value(QStringLiteral("keywords")).toArray())
            content.keywords << keyword.toString();
        tooltips_.insert(content.widget_id, content);
    }
    logger.info(QStringLiteral("Loaded %1 tooltips").arg(tooltips_.size()));
}

void TooltipManager::register_widget(QWidget* widget, const QString& widget_id, const QString& custom_text) {
    if (!widget)
        return;
    widgets_.insert(widget_id, widget);
    // Custom text wins but goes only to the widget, not into the stored content, so the extended
    // tooltip still uses the stored texts. With neither, the widget's current tooltip stays as it
    // is.
    if (!custom_text.isEmpty())
        widget->setToolTip(custom_text);
    else if (const auto it = tooltips_.constFind(widget_id); it != tooltips_.constEnd())
        widget->setToolTip(it->short_text);
    widget->setObjectName(widget_id);
}

void TooltipManager::unregister_widget(const QString& widget_id) {
    // Only the link is dropped: the widget keeps its tooltip and object name, and the stored
    // content remains for a later registration.
    widgets_.remove(widget_id);
}

std::optional<TooltipContent> TooltipManager::get_tooltip_content(const QString& widget_id) const {
    const auto it = tooltips_.constFind(widget_id);
    if (it == tooltips_.constEnd())
        return std::nullopt;
    // Returns a copy, so changes to it do not reach the stored content; those go through
    // set_tooltip_content.
    return *it;
}

void TooltipManager::set_tooltip_content(const QString& widget_id, const QString& short_text, const QString& long_text,
                                         const QString& example, const QString& help_topic) {
    // Replaces the whole entry, including its keywords, which become empty; afterwards
    // search_tooltips can find it only by its short or long text. A registered widget shows the
    // new short text at once, even over custom text.
    tooltips_.insert(widget_id, TooltipContent{widget_id, short_text, long_text, example, help_topic, {}});
    if (QWidget* widget = widgets_.value(widget_id))
        widget->setToolTip(short_text);
}

void TooltipManager::enter_whats_this_mode() {
    // Only the flag changes here; no signal is sent.
    whats_this_mode_ = true;
    logger.debug(QStringLiteral("Entered What's This mode"));
}

void TooltipManager::exit_whats_this_mode() {
    whats_this_mode_ = false;
    logger.debug(QStringLiteral("Exited What's This mode"));
}

void TooltipManager::show_extended_tooltip(const QString& widget_id) {
    const auto it = tooltips_.constFind(widget_id);
    if (it == tooltips_.constEnd())
        return;
    // showText expects screen coordinates, so the widget's bottom-left corner is converted first.
    if (QWidget* widget = widgets_.value(widget_id))
        QToolTip::showText(widget->mapToGlobal(widget->rect().bottomLeft()), it->get_tooltip_text(true), widget);
    emit tooltip_shown(widget_id);
}

void TooltipManager::show_help_for_widget(const QString& widget_id) {
    const auto it = tooltips_.constFind(widget_id);
    // Needs only a stored entry with a topic, not a registered widget; otherwise nothing happens.
    if (it != tooltips_.constEnd() && !it->help_topic.isEmpty())
        emit help_requested(it->help_topic);
}

// Matches part of the short text, the long text or a keyword, ignoring case; the id, example and
// topic are not searched. An empty query matches each entry, since any text contains the empty
// string.
QList<TooltipContent> TooltipManager::search_tooltips(const QString& query) const {
    QList<TooltipContent> found;
    for (const TooltipContent& content : tooltips_) {
        bool match = content.short_text.contains(query, Qt::CaseInsensitive) ||
                     content.long_text.contains(query, Qt::CaseInsensitive);
        for (const QString& keyword : content.keywords)
            match = match || keyword.contains(query, Qt::CaseInsensitive);
        if (match)
            found << content;
    }
    return found;
}

} // namespace brevlon
