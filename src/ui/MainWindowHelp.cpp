// The user guide, F1 and the release notes from the main window.
#include "ui/MainWindow.h"
#include "ui/common/HelpButtonMixin.h"
#include "ui/help/HelpDialog.h"
#include "ui/help/WhatsNewDialog.h"
#include "utils/Logger.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QStackedWidget>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.main_window"));

namespace {

// Dialogs without a help context of their own, by class name without the namespace.
QString section_of_class(const QWidget* window) {
    // The keys must match the class names exactly: a renamed dialog would silently lose its
    // section.
    static const QHash<QString, QString> sections{
        {QStringLiteral("CampaignEditorDialog"), QStringLiteral("create-campaign")},
        {QStringLiteral("ImageEmbedDialog"), QStringLiteral("templates")},
        {QStringLiteral("ImageManagerDialog"), QStringLiteral("templates")},
        {QStringLiteral("CSVImportWizard"), QStringLiteral("import-export")},
        {QStringLiteral("SegmentEditorDialog"), QStringLiteral("segments")},
        {QStringLiteral("WhatsNewDialog"), QStringLiteral("overview")},
    };
    // Climbs the base classes, so a subclass of a listed dialog gets the same section. The
    // meta-object reports the qualified name, and the last part after "::" is compared:
    // "brevlon::WhatsNewDialog" becomes "WhatsNewDialog".
    for (const QMetaObject* meta = window->metaObject(); meta; meta = meta->superClass()) {
        const QString name = QString::fromLatin1(meta->className()).section(QStringLiteral("::"), -1);
        if (const auto it = sections.constFind(name); it != sections.constEnd())
            return *it;
    }
    return QString();
}

// An index outside the five views gives an empty string, which means no particular section.
QString section_of_page(int view) {
    switch (view) {
    case MainWindow::VIEW_SUBSCRIBERS:
        return QStringLiteral("subscribers");
    case MainWindow::VIEW_CAMPAIGNS:
        return QStringLiteral("campaigns");
    case MainWindow::VIEW_SEGMENTS:
        return QStringLiteral("segments");
    case MainWindow::VIEW_ANALYTICS:
        return QStringLiteral("analytics");
    case MainWindow::VIEW_SETTINGS:
        return QStringLiteral("settings");
    default:
        return QString();
    }
}

} // namespace

// Tries the most specific source first: the current page for the main window, then the dialog's
// own help context, then its class name. A context that maps to no section falls through to the
// class table.
QString MainWindow::help_section_for(const QWidget* window) {
    if (!window)
        return QString();
    if (const auto* main = qobject_cast<const MainWindow*>(window))
        return section_of_page(main->current_view());
    if (const auto* help = dynamic_cast<const HelpButtonMixin*>(window)) {
        const QString section = HelpButtonMixin::_context_to_section(help->_get_help_context_id());
        if (!section.isEmpty())
            return section;
    }
    return section_of_class(window);
}

HelpDialog* MainWindow::help_dialog() const {
    return help_dialog_;
}

// The handler is registered statically and can outlive the window. The QPointer turns null when
// the window is destroyed, and a later help request then does nothing.
void MainWindow::install_context_help() {
    QPointer<MainWindow> self(this);
    HelpButtonMixin::set_context_help_handler([self](QWidget*, const QString& section) {
        if (self)
            self->show_user_guide(section);
    });
    // On the application object the filter sees the events of all widgets, so eventFilter has to
    // pass on whatever it does not handle.
    qApp->installEventFilter(this);
}

// Handles only F1 without modifiers while a modal dialog other than the guide is open, because
// such a dialog blocks the menu shortcut. Returning true consumes the key. In other cases F1
// travels on and triggers the User Guide action.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != help_dialog_) {
            show_user_guide(help_section_for(modal));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A given section wins. Without one the active window decides, so on the Campaigns page the guide
// opens at "campaigns". If the guide itself is active, it stays at the section it shows.
void MainWindow::show_user_guide(const QString& section) {
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* active = modal ? modal : QApplication::activeWindow();
    const QString target = section.isEmpty() && active != help_dialog_ ? help_section_for(active) : section;
    if (!help_dialog_)
        help_dialog_ = new HelpDialog(this);
    // A modeless guide could not be used while a modal dialog waits.
    const Qt::WindowModality wanted = modal && modal != help_dialog_ ? Qt::ApplicationModal : Qt::NonModal;
    // Qt ignores a change of modality on a visible window, so the guide is hidden first and shown
    // again below.
    if (help_dialog_->windowModality() != wanted) {
        help_dialog_->hide();
        help_dialog_->setWindowModality(wanted);
    }
    help_dialog_->show();
    help_dialog_->raise();
    help_dialog_->activateWindow();
    if (!target.isEmpty())
        help_dialog_->show_section(target);
    logger.debug(QStringLiteral("User guide shown at section \"%1\"").arg(target));
}

void MainWindow::show_whats_new() {
    WhatsNewDialog dialog(this);
    dialog.exec();
}

// Does nothing if the guide was never opened or is already destroyed.
void MainWindow::close_help() {
    if (!help_dialog_)
        return;
    help_dialog_->close();
    // Detached, it has no parent to delete it.
    if (!help_dialog_->parent())
        delete help_dialog_.data();
}

} // namespace brevlon
