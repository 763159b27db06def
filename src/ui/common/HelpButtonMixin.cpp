/*
 * Routes a dialog's help request to one handler shared by the whole program. The title-bar button
 * makes Qt send EnterWhatsThisMode; handle_help_event passes that to _open_context_help, which
 * looks up the guide section for the dialog's context id and calls the handler. open_section takes
 * a section directly and skips the lookup. While no handler is set, a request ends in a log line.
 */
#include "ui/common/HelpButtonMixin.h"

#include "utils/Logger.h"

#include <QEvent>
#include <QHash>
#include <QWidget>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.mixins.help_button_mixin"));

namespace {

HelpButtonMixin::ContextHelpHandler& handler() {
    // Built on first use and returned by reference, so the setter and both opening paths work on
    // the same object.
    static HelpButtonMixin::ContextHelpHandler instance;
    return instance;
}

} // namespace

QString HelpButtonMixin::_context_to_section(const QString& context_id) {
    static const QHash<QString, QString> sections{
        {QStringLiteral("add_subscriber"), QStringLiteral("add-subscribers")},
        {QStringLiteral("edit_subscriber"), QStringLiteral("add-subscribers")},
        {QStringLiteral("subscriber_list"), QStringLiteral("subscribers")},
        {QStringLiteral("export_dialog"), QStringLiteral("import-export")},
        {QStringLiteral("campaign_editor"), QStringLiteral("create-campaign")},
        {QStringLiteral("template_manager"), QStringLiteral("templates")},
        {QStringLiteral("scheduling"), QStringLiteral("scheduling")},
        {QStringLiteral("troubleshooting"), QStringLiteral("troubleshooting")},
        {QStringLiteral("faq"), QStringLiteral("faq")},
        {QStringLiteral("import_dialog"), QStringLiteral("import-export")},
        {QStringLiteral("segment_manager"), QStringLiteral("segments")},
        {QStringLiteral("segment_editor"), QStringLiteral("segments")},
        {QStringLiteral("settings_dialog"), QStringLiteral("settings")},
        {QStringLiteral("email_provider_settings"), QStringLiteral("email-provider")},
        {QStringLiteral("analytics_dashboard"), QStringLiteral("analytics")},
        {QStringLiteral("getting_started_wizard"), QStringLiteral("first-steps")},
    };
    // An id that is not in the table gives a default-constructed, hence empty, string.
    return sections.value(context_id);
}

QWidget* HelpButtonMixin::help_widget() {
    // The mixin does not derive from QWidget, so this casts across to the dialog's other base
    // class. It gives null when the object is not a widget as well.
    return dynamic_cast<QWidget*>(this);
}

void HelpButtonMixin::_init_help_button() {
    if (QWidget* widget = help_widget())
        widget->setWindowFlags(widget->windowFlags() | Qt::WindowContextHelpButtonHint);
}

void HelpButtonMixin::_open_context_help() {
    const QString context_id = _get_help_context_id();
    const QString section = _context_to_section(context_id);
    logger.debug(QStringLiteral("Opening context help for: %1").arg(context_id));
    if (handler()) {
        handler()(help_widget(), section);
        return;
    }
    logger.debug(QStringLiteral("No help browser available; section \"%1\" not shown").arg(section));
}

bool HelpButtonMixin::handle_help_event(QEvent* event) {
    if (event->type() != QEvent::EnterWhatsThisMode)
        return false;
    _open_context_help();
    event->accept();
    return true;
}

void HelpButtonMixin::open_section(QWidget* origin, const QString& section) {
    if (handler())
        handler()(origin, section);
    else
        logger.debug(QStringLiteral("No help browser available; section \"%1\" not shown").arg(section));
}

void HelpButtonMixin::set_context_help_handler(ContextHelpHandler new_handler) {
    // An empty function brings back the logging-only behaviour, since both callers test the
    // handler before using it.
    handler() = std::move(new_handler);
}

} // namespace brevlon
