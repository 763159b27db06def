/*
 * Answers which help topic belongs to a screen, a widget or a search word. Two stores work
 * together: an ordered list of contexts, and a map from plain class names to context ids. The
 * constructor fills both from the tables below, and the register functions add to or replace
 * entries later. A widget lookup goes from class name to context id to context, and the two stores
 * are tied by that id alone, so a mapping may name a context that is registered afterwards.
 */
#include "ui/help/ContextMapper.h"

#include "utils/Logger.h"

#include <QWidget>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.help.context_mapper"));

namespace {

// One row of the default table, in plain C strings so that the table can be constexpr; the
// constructor converts it to a HelpContext.
struct DefaultContext {
    const char* id;
    const char* topic;
    const char* title;
    const char* description;
    const char* keywords;
};

// Keywords are split at commas without trimming, so a space after a comma would become part of the
// word; a space inside one, as in "email list", is kept on purpose by the split. Row order matters
// too: keyword results and topic ids come out in this order.
constexpr DefaultContext DEFAULT_CONTEXTS[] = {
    {"main_window", "quick-start", "Main Window", "The main application window", "main,window,application,start"},
    {"subscriber_list", "subscriber-management", "Subscriber List", "Managing your subscriber list",
     "subscriber,list,contacts,email list"},
    {"add_subscriber", "subscriber-management", "Add Subscriber", "Adding a new subscriber",
     "add,new,subscriber,create"},
    {"edit_subscriber", "subscriber-management", "Edit Subscriber", "Editing subscriber information",
     "edit,modify,update,subscriber"},
    {"import_dialog", "import-export", "Import Subscribers", "Importing subscribers from CSV",
     "import,csv,upload,bulk"},
    {"export_dialog", "import-export", "Export Subscribers", "Exporting subscribers to CSV",
     "export,csv,download,backup"},
    {"column_mapping", "import-export", "Column Mapping", "Mapping CSV columns to subscriber fields",
     "column,mapping,fields,csv"},
    {"campaign_list", "campaign-creation", "Campaign List", "Viewing your email campaigns",
     "campaign,list,emails,sent"},
    {"campaign_editor", "campaign-creation", "Campaign Editor", "Creating and editing email campaigns",
     "campaign,editor,compose,email,write"},
    {"recipient_selection", "segmentation", "Select Recipients", "Choosing who receives your campaign",
     "recipient,select,audience,target"},
    {"template_manager", "template-system", "Template Manager", "Managing email templates",
     "template,design,layout,reuse"},
    {"template_editor", "template-system", "Template Editor", "Editing email templates",
     "template,edit,design,customize"},
    {"schedule_dialog", "scheduling", "Schedule Campaign", "Scheduling a campaign for later",
     "schedule,time,date,later,send"},
    {"calendar_view", "scheduling", "Calendar View", "Viewing scheduled campaigns", "calendar,schedule,view,plan"},
    {"analytics_dashboard", "analytics", "Analytics Dashboard", "Campaign performance analytics",
     "analytics,stats,performance,metrics"},
    {"campaign_analytics", "analytics", "Campaign Analytics", "Individual campaign performance",
     "campaign,analytics,opens,clicks"},
    {"segment_manager", "segmentation", "Segment Manager", "Managing subscriber segments",
     "segment,group,filter,audience"},
    {"segment_editor", "segmentation", "Segment Editor", "Creating and editing segments",
     "segment,create,rules,conditions"},
    {"settings_dialog", "configuration", "Settings", "Application settings", "settings,preferences,options,configure"},
    {"email_provider_settings", "configuration", "Email Provider Settings", "Configuring your email provider",
     "email,provider,sendgrid,smtp,api"},
    {"database_settings", "configuration", "Database Settings", "Database configuration",
     "database,data,storage,location"},
    {"getting_started_wizard", "getting-started", "Getting Started Wizard", "Initial setup wizard",
     "wizard,setup,getting started,first run"},
    {"troubleshooting", "troubleshooting", "Troubleshooting", "Troubleshooting common issues",
     "troubleshoot,problem,issue,fix,error"},
    {"faq", "faq", "FAQ", "Frequently asked questions", "faq,questions,help,common"},
};

// Each id on the right has a row in DEFAULT_CONTEXTS. Contexts without a class here, such as
// "faq", are still found by id, by keyword or through a widget's object name.
constexpr std::pair<const char*, const char*> DEFAULT_WIDGETS[] = {
    {"SubscriberListWidget", "subscriber_list"},
    {"AddSubscriberDialog", "add_subscriber"},
    {"EditSubscriberDialog", "edit_subscriber"},
    {"ImportDialog", "import_dialog"},
    {"ExportDialog", "export_dialog"},
    {"ColumnMappingWidget", "column_mapping"},
    {"CampaignListWidget", "campaign_list"},
    {"CampaignEditor", "campaign_editor"},
    {"RecipientSelector", "recipient_selection"},
    {"TemplateManager", "template_manager"},
    {"TemplateEditor", "template_editor"},
    {"ScheduleDialog", "schedule_dialog"},
    {"CalendarView", "calendar_view"},
    {"AnalyticsDashboard", "analytics_dashboard"},
    {"CampaignAnalytics", "campaign_analytics"},
    {"SegmentManager", "segment_manager"},
    {"SegmentEditor", "segment_editor"},
    {"SettingsDialog", "settings_dialog"},
    {"EmailProviderSettings", "email_provider_settings"},
    {"DatabaseSettings", "database_settings"},
    {"GettingStartedWizard", "getting_started_wizard"},
};

} // namespace

// Fills the stores directly instead of through register_context(), so nothing is logged and
// repeated ids are not merged: the ids in the table must be distinct.
ContextMapper::ContextMapper() {
    for (const DefaultContext& context : DEFAULT_CONTEXTS)
        contexts_ << HelpContext{QString::fromLatin1(context.id),
                                 QString::fromLatin1(context.topic),
                                 QString::fromLatin1(context.title),
                                 QString::fromLatin1(context.description),
                                 QString::fromLatin1(context.keywords).split(QLatin1Char(',')),
                                 std::nullopt};
    for (const auto& [class_name, context_id] : DEFAULT_WIDGETS)
        widget_mappings_.insert(QString::fromLatin1(class_name), QString::fromLatin1(context_id));
}

// Takes the part after the last "::", so a nested name loses all its qualifiers and a name without
// any comes back whole. Classes of the same name in different namespaces therefore share one
// mapping.
QString ContextMapper::plain_class_name(const char* class_name) {
    return QString::fromLatin1(class_name).section(QStringLiteral("::"), -1);
}

void ContextMapper::register_context(const HelpContext& context) {
    for (HelpContext& existing : contexts_)
        if (existing.context_id == context.context_id) {
            // Overwriting in place keeps the context's position in the list, and keeps ids unique
            // so that get_context() has one match at most.
            existing = context;
            logger.debug(QStringLiteral("Registered help context: %1").arg(context.context_id));
            return;
        }
    contexts_ << context;
    logger.debug(QStringLiteral("Registered help context: %1").arg(context.context_id));
}

// Expects the name without its namespace, because lookups strip it first: a mapping stored as
// "brevlon::ImportDialog" would not be found. A second call for the same class replaces the first.
void ContextMapper::register_widget_mapping(const QString& class_name, const QString& context_id) {
    widget_mappings_.insert(class_name, context_id);
}

std::optional<HelpContext> ContextMapper::get_context(const QString& context_id) const {
    for (const HelpContext& context : contexts_)
        if (context.context_id == context_id)
            return context;
    return std::nullopt;
}

std::optional<HelpContext> ContextMapper::get_context_for_widget(const QWidget* widget) const {
    if (!widget)
        return std::nullopt;
    // Walks from the widget's own class up to its bases, so the most derived mapping wins. The
    // first mapped class settles the answer: if its context id is not registered, the result is
    // empty and neither the bases nor the object name are tried.
    for (const QMetaObject* meta = widget->metaObject(); meta; meta = meta->superClass()) {
        const auto it = widget_mappings_.constFind(plain_class_name(meta->className()));
        if (it != widget_mappings_.constEnd())
            return get_context(*it);
    }
    // With no class mapped, the object name is tried as a context id, so a plain QWidget named
    // "faq" gets the FAQ context.
    return get_context(widget->objectName());
}

// Matching in both directions lets "email" find the word "emails" and "emails" find the word
// "email". An empty keyword is contained in every word, so it returns each context that has
// keywords.
QList<HelpContext> ContextMapper::get_context_by_keyword(const QString& keyword) const {
    QList<HelpContext> found;
    for (const HelpContext& context : contexts_)
        for (const QString& word : context.keywords)
            if (word.contains(keyword, Qt::CaseInsensitive) || keyword.contains(word, Qt::CaseInsensitive)) {
                found << context;
                // One matching word is enough; going on would list the same context again for each
                // further match.
                break;
            }
    return found;
}

// Several contexts share a topic, so repeats are dropped and the first appearance sets the order:
// the defaults begin with "quick-start", then "subscriber-management" once for its three contexts.
QStringList ContextMapper::get_all_topic_ids() const {
    QStringList ids;
    for (const HelpContext& context : contexts_)
        if (!ids.contains(context.topic_id))
            ids << context.topic_id;
    return ids;
}

} // namespace brevlon
