// Renders the subscriber dialogs, the campaign editor (new, and a sent campaign
// read-only), the template preview of a gradient template and the send dialog
// offscreen, into PNG files named <dialog>-<theme>-<size>.png.
//   dialog_shots OUTPUT_DIR [light|dark] [FONT_SIZE]
// Uses a throw-away database and settings; touches nothing of the user's.
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/ThemeMode.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "templates/BuiltinTemplates.h"
#include "ui/campaigns/CampaignEditorDialog.h"
#include "ui/campaigns/TemplateGalleryWidget.h"
#include "ui/campaigns/TemplatePreviewDialog.h"
#include "ui/campaigns/send/SendCampaignDialog.h"
#include "ui/help/HelpDialog.h"
#include "ui/help/WhatsNewDialog.h"
#include "ui/subscribers/AddSubscriberDialog.h"
#include "ui/subscribers/EditSubscriberDialog.h"
#include "ui/theme/ThemeManager.h"
#include "ui/wizards/EmailConfigStep.h"
#include "ui/wizards/GettingStartedWizard.h"
#include "ui/wizards/SenderStep.h"
#include "utils/DateTimeText.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace brevlon;

namespace {

// Taken from a 1366 x 768 screen: the width leaves 16 pixels for the window edges, and 768 - 40 -
// 680 leaves 48 pixels of height for the title bar.
const QSize LAPTOP(1350, 680);

// Shows the widget, lets it settle, grabs its picture and hides it again. A default QSize() is -1
// x -1 and so not valid, which leaves the widget at the size it chose itself. A failed save is
// reported on stderr and the run goes on to the next picture.
void shoot(QWidget& widget, const QString& path, const QSize& size = QSize()) {
    if (size.isValid())
        widget.resize(size);
    widget.show();
    // Runs the event loop for 200 ms, so that pending layout, paint and timer events are handled
    // before the grab.
    QTest::qWait(200);
    if (!widget.grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
    // Hidden but not destroyed, so the caller can change the same widget and shoot it again with
    // its state kept.
    widget.hide();
}

} // namespace

int main(int argc, char* argv[]) {
    // Set before the application object exists, so the pictures don't depend on the native style
    // of the desktop.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    // Read from the application, not argv, because Qt has already taken out the options it handles
    // itself, such as -platform offscreen.
    const QStringList args = app.arguments();
    // The program name counts as the first argument. A missing directory ends with exit code 2,
    // while a first argument such as --help prints the same usage and ends with 0.
    if (args.size() < 2 || args[1].startsWith(QLatin1Char('-'))) {
        std::printf("usage: dialog_shots OUTPUT_DIR [light|dark] [FONT_SIZE]\n");
        return args.size() < 2 ? 2 : 0;
    }
    // Test paths and test settings must be in place before the theme manager, the database and the
    // dialogs are first used.
    QStandardPaths::setTestModeEnabled(true);
    test::TestSettings::install();
    const QString dir = args[1];
    QDir().mkpath(dir);
    const QString theme = args.value(2, QStringLiteral("light"));
    // toInt() gives 0 for text that is not a number; 0 and negative sizes are replaced by 16 when
    // the theme manager is set.
    const int font_size = args.value(3, QStringLiteral("16")).toInt();
    ThemeManager& themes = get_theme_manager();
    // Stored in the throw-away settings, so every scaled length follows too.
    themes.set_font_size(font_size > 0 ? font_size : 16);
    themes.set_theme(theme == QLatin1String("dark") ? ThemeMode::DARK : ThemeMode::LIGHT);
    themes.apply_settings();
    // With "dark" and 20 this is "-dark-20.png", so the send dialog is written to
    // send-dialog-dark-20.png.
    const QString suffix = QStringLiteral("-%1-%2.png").arg(theme).arg(font_size);

    // Declared outside the blocks below, so it outlives each dialog that holds its session.
    test::TestDatabase db;
    Session& session = db.session();
    TagRepository tags(session);
    for (const char* name : {"donor", "volunteer", "newsletter", "board", "events"})
        tags.create_tag(QString::fromLatin1(name));
    Subscriber ann(QStringLiteral("ann.lee@example.org"), QStringLiteral("Ann Lee"), true, utc_now().addDays(-30));
    // "imported-2019" is not among the five tags created above, so the edit dialog is also given a
    // tag from outside that list.
    ann.set_tags({QStringLiteral("donor"), QStringLiteral("imported-2019")});
    // Ann has to be stored before the edit dialog is opened, as that dereferences her id.
    SubscriberRepository(session).create(ann);
    // The result is dereferenced at once, so the name must match a built-in template exactly.
    const QVariantMap invitation = *get_template_by_name(QStringLiteral("Event - Invitation"));
    Campaign sent(QStringLiteral("Spring Gala invitation"), QStringLiteral("You're Invited: Spring Gala"),
                  invitation.value(QStringLiteral("html_body")).toString());
    sent.set_from_email(QStringLiteral("news@example.org"));
    sent.set_from_name(QStringLiteral("Harbor Food Bank"));
    sent.set_status(CampaignStatus::SENT);
    CampaignRepository(session).create(sent);
    session.commit();

    {
        AddSubscriberDialog add(session);
        shoot(add, dir + QStringLiteral("/add-subscriber") + suffix);
    }
    {
        EditSubscriberDialog edit(session, *ann.id());
        edit.set_subscriber_data(ann.email(), ann.name(), true, ann.consent_date(), ann.tags(), ann.updated_at());
        shoot(edit, dir + QStringLiteral("/edit-subscriber") + suffix);
    }
    {
        // A laptop screen: the editor must fit 1366 x 768 less a 40-pixel
        // panel and the title bar, as the dialog caps itself on such a screen.
        CampaignEditorDialog editor(session);
        // resize() can't go below a widget's minimum size, so the minimum is lowered first.
        // boundedTo() takes the smaller value of each dimension: 1400 x 600 would become 1350 x
        // 600.
        editor.setMinimumSize(editor.minimumSize().boundedTo(LAPTOP));
        editor.gallery()->select_template_by_name(QStringLiteral("Event - Invitation"));
        shoot(editor, dir + QStringLiteral("/campaign-editor-gallery") + suffix, LAPTOP);
        // Acts on the same editor, so the details picture follows from the template selected in
        // the gallery.
        editor.gallery()->use_button()->click();
        shoot(editor, dir + QStringLiteral("/campaign-editor-details") + suffix, LAPTOP);
    }
    {
        CampaignEditorDialog read_only(session, sent);
        read_only.setMinimumSize(read_only.minimumSize().boundedTo(LAPTOP));
        shoot(read_only, dir + QStringLiteral("/campaign-editor-sent") + suffix, LAPTOP);
    }
    {
        TemplatePreviewDialog preview(*get_template_by_name(QStringLiteral("Appeal - Donation Request")));
        shoot(preview, dir + QStringLiteral("/template-preview") + suffix);
    }
    {
        // The dialog is only shown; nothing here presses its buttons.
        SendCampaignDialog send(session, sent, nullptr, nullptr);
        shoot(send, dir + QStringLiteral("/send-dialog") + suffix);
    }
    {
        CredentialStore memory(nullptr);
        // Declared before the wizard, so the folder is removed only after the wizard is destroyed.
        QTemporaryDir user_folder;
        // One wizard serves all six pictures, so the steps below must run in page order.
        GettingStartedWizard wizard(get_settings_manager(), memory, user_folder.path(), db.path());
        shoot(wizard, dir + QStringLiteral("/wizard-welcome") + suffix);
        wizard.go_next();
        shoot(wizard, dir + QStringLiteral("/wizard-database") + suffix);
        wizard.go_next();
        // The port "58a" is deliberately not a number, and the page is left with skip_step()
        // instead of go_next().
        wizard.email_step()->set_data({{QStringLiteral("provider"), QStringLiteral("SMTP (Generic)")},
                                       {QStringLiteral("smtp_host"), QStringLiteral("mail.example.org")},
                                       {QStringLiteral("smtp_port"), QStringLiteral("58a")}});
        shoot(wizard, dir + QStringLiteral("/wizard-email") + suffix);
        wizard.skip_step();
        wizard.sender_step()->set_data({{QStringLiteral("sender_name"), QStringLiteral("Harbor News")},
                                        {QStringLiteral("sender_email"), QStringLiteral("news@harbor")}});
        shoot(wizard, dir + QStringLiteral("/wizard-sender") + suffix);
        // The address pictured above has no dot in its domain; a complete one replaces it before
        // go_next() is called.
        wizard.sender_step()->set_data({{QStringLiteral("sender_email"), QStringLiteral("news@harbor.org")}});
        wizard.go_next();
        shoot(wizard, dir + QStringLiteral("/wizard-import") + suffix);
        wizard.skip_step();
        shoot(wizard, dir + QStringLiteral("/wizard-complete") + suffix);
    }
    {
        HelpDialog help;
        help.search_box()->setText(QStringLiteral("daily limit"));
        shoot(help, dir + QStringLiteral("/help-search") + suffix);
        // Replaces the first search text in the same dialog, to picture a search without a match.
        help.search_box()->setText(QStringLiteral("no such words"));
        shoot(help, dir + QStringLiteral("/help-not-found") + suffix);
        WhatsNewDialog notes;
        shoot(notes, dir + QStringLiteral("/whats-new") + suffix);
    }
    return 0;
}
