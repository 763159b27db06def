/*
 * Drives the campaign editor dialog through its own widgets and checks what it shows and what it
 * stores. Each test builds an editor on the session of a test database, types or clicks, then
 * reads the campaign back through the repository or reopens it in a second editor. The database is
 * rebuilt and the settings cleared before each run, so no test depends on another. Message boxes
 * are answered by a ModalAnswers object, which has to exist before the call that opens the box and
 * which records the titles and texts it saw.
 */
#include "models/EmailTemplate.h"
#include "repositories/CampaignRepository.h"
#include "repositories/EmailTemplateRepository.h"
#include "services/CampaignContentData.h"
#include "services/ContentTokenCheck.h"
#include "services/SettingsManager.h"
#include "services/segmentation/SegmentService.h"
#include "support/LogCapture.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "templates/BuiltinTemplates.h"
#include "ui/ModalAnswers.h"
#include "ui/campaigns/CampaignEditorDialog.h"
#include "ui/campaigns/ContentFill.h"
#include "ui/campaigns/EmailPreviewPanel.h"
#include "ui/campaigns/RawHtmlEditor.h"
#include "ui/campaigns/RecipientChooser.h"
#include "ui/campaigns/TemplateCard.h"
#include "ui/campaigns/TemplateGalleryWidget.h"
#include "ui/campaigns/TemplatePreviewDialog.h"
#include "ui/campaigns/TokenEditorWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace brevlon;

namespace {

// These must match the names of built-in templates exactly, because the gallery and
// get_template_by_name() look templates up by name.
const QString CLASSIC = QStringLiteral("Newsletter - Classic");
const QString URGENT = QStringLiteral("Announcement - Urgent");

// Choosing a template takes two steps. Selecting the card only marks it and may fill the subject,
// while the use button loads its fields into the token editor and moves to the second tab. A
// failing QVERIFY here returns from this helper only, so the calling test runs on with the failure
// recorded.
void confirm(CampaignEditorDialog& editor, const QString& name) {
    QVERIFY(editor.gallery()->select_template_by_name(name));
    editor.gallery()->use_button()->click();
}

} // namespace

class TestCampaignEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;

    // Reads through the same session the editor writes with, so it can't tell a committed row from
    // one still in an open transaction. The send test opens a second session for that.
    std::vector<Campaign> stored() { return CampaignRepository(db_->session()).get_all(); }

    // Writes a campaign straight to the database, without the editor. The default status is FAILED
    // so that a later save as draft visibly changes it. create() also sets the id on the object,
    // which callers read from the returned copy.
    Campaign store(const QString& body, const QString& content_data = QString(),
                   CampaignStatus status = CampaignStatus::FAILED) {
        Campaign campaign(QStringLiteral("Old letter"), QStringLiteral("Old subject"), body);
        campaign.set_content_data(content_data);
        campaign.set_status(status);
        CampaignRepository(db_->session()).create(campaign);
        db_->session().commit();
        return campaign;
    }

    // Fills the classic newsletter in a new editor and saves it as a draft.
    Campaign save_classic() {
        // The editor is local to this function and gone when it returns, so a test that reopens
        // the campaign can get its state from the stored row alone. The spaces around the name are
        // there to be trimmed on saving.
        CampaignEditorDialog editor(db_->session());
        confirm(editor, CLASSIC);
        editor.name_edit()->setText(QStringLiteral("  June letter "));
        editor.token_editor()->set_field_text(QStringLiteral("featured_title"), QStringLiteral("Garden opens"));
        editor.token_editor()->set_field_text(QStringLiteral("intro_paragraph"), QStringLiteral("<p>Hello all</p>"));
        // Needed even without any scripted answer, since a successful save shows a "Draft Saved"
        // box.
        ModalAnswers answers;
        // QVERIFY can't be used here: on failure it does a plain return, which doesn't compile in
        // a function that returns a Campaign. Going on without a row would also make back() below
        // undefined.
        if (!editor.save_as_draft())
            qFatal("draft not saved");
        // Both callers start from an empty table, so the last row is the one just saved.
        return stored().back();
    }

  private slots:
    // Qt Test calls this once before all tests, and init() and cleanup() around each test
    // function, or around each data row where a test has them.
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
    }
    // Runs after the test function has returned, failed or not. The editors are locals of that
    // function, so they are destroyed before the session they refer to.
    void cleanup() { db_.reset(); }

    void new_campaign_starts_from_settings() {
        // The sender has to be in the settings before the editor is built, because a new campaign
        // takes its starting values from there.
        get_settings_manager().set_sender_name(QStringLiteral("Ada"));
        get_settings_manager().set_sender_email(QStringLiteral("ada@example.org"));
        CampaignEditorDialog editor(db_->session());
        QCOMPARE(editor.windowTitle(), QStringLiteral("Create New Campaign"));
        QCOMPARE(editor.from_name_edit()->text(), QStringLiteral("Ada"));
        QCOMPARE(editor.from_email_edit()->text(), QStringLiteral("ada@example.org"));
        QCOMPARE(editor.preview_panel()->from_label()->text(), QStringLiteral("Ada <ada@example.org>"));
        QCOMPARE(editor.preview_panel()->subject_label()->text(), QStringLiteral("(No subject)"));
        QVERIFY(editor.preview_panel()->shown_html().contains(QStringLiteral("No Template Selected")));
        QVERIFY(editor.raw_editor()->isHidden());
        QVERIFY(editor.schedule_button()->isEnabled());
        QCOMPARE(editor.tabs()->currentIndex(), 0);
        // Its default size where the screen has room, and never more than the screen.
        const QSize room = editor.screen()->availableGeometry().size() - QSize(16, 48);
        // boundedTo() takes the smaller width and the smaller height separately. With 1920x1080
        // available, room is 1904x1032 and the editor gets 1200x800; with 1024x768 available, room
        // is 1008x720 and that is the expected size.
        QCOMPARE(editor.size(), QSize(1200, 800).boundedTo(room));

        // The sender label falls back in steps: name and address, then the bare address, then a
        // fixed text when both are empty.
        editor.from_name_edit()->clear();
        QCOMPARE(editor.preview_panel()->from_label()->text(), QStringLiteral("ada@example.org"));
        editor.from_email_edit()->clear();
        QCOMPARE(editor.preview_panel()->from_label()->text(), QStringLiteral("(No sender)"));
        // Clearing the two sender fields counts as an unsaved change, so reject() asks before
        // closing. The scripted Yes lets it close, and closing also stores the window geometry.
        ModalAnswers discard({QMessageBox::Yes});
        editor.reject();
        QVERIFY(get_settings_manager().stored_geometry_bytes(QStringLiteral("campaign_editor")));
    }

    void choosing_a_template() {
        CampaignEditorDialog editor(db_->session());
        editor.show();
        // The index relies on the order of the cards in the gallery. A template placed before this
        // one would make the click land on another card.
        QTest::mouseClick(editor.gallery()->cards()[2], Qt::LeftButton); // Newsletter - Classic
        QCOMPARE(editor.selected_template()->value("name").toString(), CLASSIC);
        QCOMPARE(editor.subject_edit()->text(),
                 QStringLiteral("{{organization_name}} Newsletter - {{month}} {{year}}"));
        // A click alone leaves the token editor without a template and the first tab in front.
        QVERIFY(!editor.token_editor()->current_template());
        QCOMPARE(editor.tabs()->currentIndex(), 0);

        // A click keeps a subject the user typed; confirming replaces it.
        editor.subject_edit()->setText(QStringLiteral("My own"));
        // No answers are scripted, because no question is expected: nothing has been loaded into
        // the token editor yet, so there is no typed content to lose.
        QVERIFY(editor.gallery()->select_template_by_name(URGENT));
        QCOMPARE(editor.subject_edit()->text(), QStringLiteral("My own"));
        editor.gallery()->use_button()->click();
        QCOMPARE(editor.subject_edit()->text(), QStringLiteral("URGENT: {{alert_subject}} - Action Required"));
        QCOMPARE(editor.token_editor()->current_template()->value("name").toString(), URGENT);
        QCOMPARE(editor.tabs()->currentIndex(), 1);

        // The preview shows every token filled with samples.
        editor.token_editor()->set_field_text(QStringLiteral("alert_subject"), QStringLiteral("Office Closure"));
        // The editor still holds the template's own subject with its token, and the preview fills
        // it from the field as soon as that changes.
        QCOMPARE(editor.preview_panel()->subject_label()->text(),
                 QStringLiteral("URGENT: Office Closure - Action Required"));
        // This changes the settings and not a widget of the editor, so the preview has to be
        // refreshed by hand.
        get_settings_manager().set_organization_name(QStringLiteral("Harbor Food Bank"));
        editor.refresh_preview();
        const QString shown = editor.preview_panel()->shown_html();
        QVERIFY(shown.contains(QStringLiteral("Harbor Food Bank")));
        // No address was set and init() cleared the settings, so this is sample text, with its
        // line break turned into a tag for HTML.
        QVERIFY(shown.contains(QStringLiteral("123 Main Street<br>Anytown, CA 90210")));
        QVERIFY(!shown.contains(QStringLiteral("{{")));
    }

    void template_preview_choice_acts_as_a_click() {
        CampaignEditorDialog editor(db_->session());
        // The first argument holds answers for message boxes, here none; the callback receives the
        // dialog that opens. A failing check inside it leaves only the callback, so the results
        // are checked again after the loop.
        ModalAnswers answers({}, [](QDialog* dialog) {
            auto* preview = qobject_cast<TemplatePreviewDialog*>(dialog);
            QVERIFY(preview);
            QCOMPARE(preview->get_template().value("name").toString(), URGENT);
            preview->use_button()->click();
        });
        for (TemplateCard* card : editor.gallery()->cards()) {
            if (card->name() == URGENT)
                card->preview_button()->click();
        }
        QCOMPARE(answers.dialogs_seen, 1);
        QCOMPARE(editor.selected_template()->value("name").toString(), URGENT);
        QCOMPARE(editor.gallery()->get_selected_template()->value("name").toString(), URGENT);
        QCOMPARE(editor.subject_edit()->text(), QStringLiteral("URGENT: {{alert_subject}} - Action Required"));
        // Using a template from its preview only selects it. The fields are loaded once the
        // gallery's own button confirms the choice.
        QVERIFY(!editor.token_editor()->current_template());
    }

    void saving_the_classic_newsletter_and_reopening_it() {
        const Campaign campaign = save_classic();
        QCOMPARE(stored().size(), size_t(1));
        QCOMPARE(campaign.name(), QStringLiteral("June letter"));
        QCOMPARE(campaign.status(), QStringLiteral("draft"));
        // The subject was left as the template set it, and its tokens are not content fields, so
        // it is stored with them unfilled.
        QCOMPARE(campaign.subject(), QStringLiteral("{{organization_name}} Newsletter - {{month}} {{year}}"));
        const QString body = campaign.body();
        // These stay tokens in the stored body. The editor does hold a value for first_name,
        // "Jane", as checked further down, but that is a sample for the preview and must not reach
        // the body, or every reader would be greeted as Jane.
        for (const char* kept :
             {"{{first_name}}", "{{organization_name}}", "{{organization_address}}", "{{unsubscribe_links}}"})
            QVERIFY2(body.contains(QLatin1String(kept)), kept);
        QVERIFY(body.contains(QStringLiteral("Garden opens")));
        QVERIFY(body.contains(QStringLiteral("<p>Hello all</p>")));
        QVERIFY(!body.contains(QStringLiteral("Making a difference together"))); // a sample is no content
        QVERIFY(!body.contains(QStringLiteral("{{featured_title}}")));
        QVERIFY(!body.contains(QStringLiteral("{{article2_title}}"))); // empty fields leave nothing
        // The campaign does not point to a template row. The link to the built-in template is the
        // name kept in content_data, which is also what lets the editor find it again.
        QVERIFY(!campaign.template_id());
        QVERIFY(!campaign.segment_id());

        const std::optional<CampaignContentData> data = CampaignContentData::parse(campaign.content_data());
        QVERIFY(data);
        QCOMPARE(data->template_name, CLASSIC);
        QCOMPARE(data->token_values.value(QStringLiteral("featured_title")), QStringLiteral("Garden opens"));
        QCOMPARE(data->token_values.value(QStringLiteral("first_name")), QStringLiteral("Jane"));
        // Only two fields were typed, yet the values of the other fields are stored as well. The
        // count changes whenever the template gains or loses a token.
        QCOMPARE(data->token_values.size(), 17);

        // Reopening restores template, fields and preview from content_data, and starts on the
        // content tab because the template is already chosen.
        CampaignEditorDialog reopened(db_->session(), campaign);
        QCOMPARE(reopened.windowTitle(), QStringLiteral("Edit Campaign"));
        QCOMPARE(reopened.tabs()->currentIndex(), 1);
        QCOMPARE(reopened.gallery()->get_selected_template()->value("name").toString(), CLASSIC);
        QCOMPARE(reopened.token_editor()->field_text(QStringLiteral("featured_title")), QStringLiteral("Garden opens"));
        QCOMPARE(reopened.token_editor()->field_text(QStringLiteral("intro_paragraph")),
                 QStringLiteral("<p>Hello all</p>"));
        QVERIFY(reopened.raw_editor()->isHidden());
        QVERIFY(reopened.preview_panel()->shown_html().contains(QStringLiteral("Garden opens")));

        reopened.token_editor()->set_field_text(QStringLiteral("featured_title"), QStringLiteral("Garden closes"));
        // A spy records only what is emitted after it was made, so it has to come before the save.
        QSignalSpy saved(&reopened, &CampaignEditorDialog::campaign_saved);
        {
            ModalAnswers answers;
            QVERIFY(reopened.save_as_draft());
            QCOMPARE(answers.titles, QStringList{"Draft Saved"});
            // Saved, with the fields still to fill named.
            QVERIFY2(answers.texts.value(0).startsWith(
                         QStringLiteral("Campaign 'June letter' has been saved as a draft.\n\nFill in these content "
                                        "fields before sending: {{")),
                     qPrintable(answers.texts.value(0)));
            QVERIFY(answers.texts.value(0).contains(QStringLiteral("{{newsletter_tagline}}")));
            QVERIFY(answers.texts.value(0).contains(QStringLiteral("{{article1_excerpt}}")));
            // A field with typed text must not be listed among those still to fill.
            QVERIFY(!answers.texts.value(0).contains(QStringLiteral("{{featured_title}}")));
        }
        QCOMPARE(saved.count(), 1);
        // The signal carries the id of the campaign that was opened: saving updated its row and
        // did not add a second one, as the row count below confirms.
        QCOMPARE(saved.first().first().toLongLong(), *campaign.id());
        QCOMPARE(reopened.result(), int(QDialog::Accepted));
        QCOMPARE(stored().size(), size_t(1));
        QVERIFY(stored().front().body().contains(QStringLiteral("Garden closes")));
    }

    // A subject that still equals the template's, or is empty, is stored as the template's subject
    // with the content tokens filled in. With alert_subject set to "Office Closure", both give
    // "URGENT: Office Closure - Action Required". Any other text is the user's own: it is trimmed
    // and its tokens are left alone, so " Closed {{first_name}} " becomes "Closed {{first_name}}".
    void subject_rule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("kept: content tokens filled") << "URGENT: {{alert_subject}} - Action Required"
                                                     << "URGENT: Office Closure - Action Required";
        QTest::newRow("emptied: the template's") << ""
                                                 << "URGENT: Office Closure - Action Required";
        QTest::newRow("typed: as typed") << " Closed {{first_name}} "
                                         << "Closed {{first_name}}";
    }
    void subject_rule() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        CampaignEditorDialog editor(db_->session());
        confirm(editor, URGENT);
        editor.name_edit()->setText(QStringLiteral("Closure"));
        editor.token_editor()->set_field_text(QStringLiteral("alert_subject"), QStringLiteral("Office Closure"));
        // Has to follow confirm(), which writes the template's subject into this field and would
        // overwrite the typed one.
        editor.subject_edit()->setText(typed);
        ModalAnswers answers;
        QVERIFY(editor.save_as_draft());
        QCOMPARE(stored().front().subject(), saved);
    }

    // Each row breaks one input and names the single message expected for it. The runs stop at the
    // first problem found, so the rows also pin down part of the order of the checks.
    void send_checks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("from_email");
        QTest::addColumn<bool>("with_template");
        QTest::addColumn<bool>("segment_without_choice");
        QTest::addColumn<QString>("message");
        QTest::newRow("name") << " "
                              << "S"
                              << "a@b.org" << true << false << "Please enter a campaign name.";
        // No template is chosen here, because a template's subject would stand in for the blank
        // one. The expected message shows that the subject is checked before the template.
        QTest::newRow("subject") << "N"
                                 << " "
                                 << "a@b.org" << false << false << "Please enter an email subject.";
        QTest::newRow("sender") << "N"
                                << "S"
                                << "" << true << false << "Please enter a sender email address.";
        // This address has an at sign but no dot, and the next one a dot but no at sign; both are
        // needed. An empty address gets its own message.
        QTest::newRow("no dot") << "N"
                                << "S"
                                << "a@b" << true << false << "Please enter a valid sender email address.";
        QTest::newRow("no at") << "N"
                               << "S"
                               << "ab.org" << true << false << "Please enter a valid sender email address.";
        QTest::newRow("template") << "N"
                                  << "S"
                                  << "a@b.org" << false << false << "Please select a template from the gallery.";
        QTest::newRow("segment") << "N"
                                 << "S"
                                 << "a@b.org" << true << true << "Please select a segment to send to.";
    }
    void send_checks() {
        QFETCH(QString, name);
        QFETCH(QString, subject);
        QFETCH(QString, from_email);
        QFETCH(bool, with_template);
        QFETCH(bool, segment_without_choice);
        QFETCH(QString, message);
        CampaignEditorDialog editor(db_->session());
        // The template comes first, since confirming it fills in the subject that the row's value
        // then replaces.
        if (with_template)
            confirm(editor, QStringLiteral("Blank - Minimal"));
        editor.name_edit()->setText(name);
        editor.subject_edit()->setText(subject);
        editor.from_email_edit()->setText(from_email);
        if (segment_without_choice)
            editor.recipients()->segment_button()->setChecked(true);
        bool launched = false;
        // Takes the place of the send dialog. The assignment both records the call and returns
        // true, so a wrongly passed check would show up as a launch.
        editor.set_send_launcher([&launched](qint64, QWidget*) { return launched = true; });
        ModalAnswers answers;
        QVERIFY(!editor.send_now());
        QCOMPARE(answers.titles, QStringList{"Validation Error"});
        QCOMPARE(answers.texts, QStringList{message});
        QVERIFY(!launched);
        // The checks come before saving, so a refused send leaves no campaign behind.
        QVERIFY(stored().empty());
    }

    void draft_needs_only_a_name() {
        CampaignEditorDialog editor(db_->session());
        {
            ModalAnswers answers;
            // Name and subject are both empty at this point, and only the name is reported, so it
            // is checked first.
            QVERIFY(!editor.save_as_draft());
            QCOMPARE(answers.texts, QStringList{"Please enter a campaign name."});
        }
        editor.name_edit()->setText(QStringLiteral("Idea"));
        {
            // The record refuses an empty subject; the editor says so instead of failing.
            ModalAnswers answers;
            QVERIFY(!editor.save_as_draft());
            QCOMPARE(answers.titles, QStringList{"Validation Error"});
            QCOMPARE(answers.texts, QStringList{"Campaign subject is required"});
        }
        QVERIFY(stored().empty());
        editor.subject_edit()->setText(QStringLiteral("Later"));
        // Sending refuses this address for lack of a dot, but a draft may keep it.
        editor.from_email_edit()->setText(QStringLiteral("a@b"));
        ModalAnswers answers;
        QVERIFY(editor.save_as_draft());
        const Campaign campaign = stored().front();
        QCOMPARE(campaign.from_email(), QStringLiteral("a@b"));
        // An empty sender name is stored as null and not as an empty string. No template was
        // confirmed, so there is no body and no editor state to store either.
        QVERIFY(campaign.from_name().isNull());
        QVERIFY(campaign.body().isEmpty());
        QVERIFY(campaign.content_data().isNull());
    }

    void send_now_saves_first_and_hands_over_to_the_send_dialog() {
        CampaignEditorDialog editor(db_->session());
        confirm(editor, CLASSIC);
        editor.name_edit()->setText(QStringLiteral("Ready"));
        editor.from_email_edit()->setText(QStringLiteral("news@example.org"));
        // Without this the check for unfilled content fields would stop the send before the
        // launcher is reached.
        fill_remaining_fields(*editor.token_editor());
        QSignalSpy saved(&editor, &CampaignEditorDialog::campaign_saved);
        QList<qint64> launched;
        // The launcher captures this by reference, so the same launcher fails on the first send
        // and succeeds on the second.
        bool succeed = false;
        bool committed_first = false;
        editor.set_send_launcher([&](qint64 id, QWidget* parent) {
            launched << id;
            // Stored and committed before the send dialog opens.
            auto other = db_->new_session();
            // A separate session sees only committed rows, so finding the campaign here proves the
            // commit came before the launch.
            const std::optional<Campaign> seen = CampaignRepository(*other).get_by_id(id);
            committed_first = parent == &editor && seen && seen->status() == QLatin1String("draft");
            if (!succeed) {
                // A failed send leaves its mark on the stored campaign.
                CampaignRepository repo(db_->session());
                repo.start_sending(id);
                repo.mark_failed(id);
                db_->session().commit();
            }
            return succeed;
        });

        // True although the launcher returned false: the result says that the campaign was
        // checked, saved and handed over, not that the mails went out.
        QVERIFY(editor.send_now());
        QCOMPARE(launched.size(), 1);
        QVERIFY(committed_first);
        // After a failed send the editor stays open and announces nothing, so the user can try
        // again. It has also read the campaign anew, or its copy would still say "draft".
        QCOMPARE(saved.count(), 0);
        QVERIFY(editor.result() != int(QDialog::Accepted));
        QCOMPARE(editor.campaign()->status(), QStringLiteral("failed"));

        succeed = true;
        QVERIFY(editor.send_now());
        // The second attempt sends the same campaign again and doesn't store another.
        QCOMPARE(launched, (QList<qint64>{launched.first(), launched.first()}));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(stored().size(), size_t(1));
    }

    void legacy_campaign_is_edited_as_raw_html() {
        // Four base64 characters stand for three bytes, so 3000 of them are 2250 bytes, or about
        // 2.2 KB. That is where the "~2KB" in the placeholder below comes from.
        const QString image = QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(QString(3000, 'A'));
        const Campaign old = store(QStringLiteral("<p>Old</p>") + image, QStringLiteral("{not json"));
        // Has to exist before the editor, which parses content_data while it is being built.
        test::LogCapture log;
        CampaignEditorDialog editor(db_->session(), old);
        QVERIFY(log.contains(QStringLiteral("Ignoring invalid content_data")));
        QVERIFY(!editor.raw_editor()->isHidden());
        QVERIFY(!editor.selected_template());
        QCOMPARE(editor.preview_panel()->shown_html(), old.body());

        QPlainTextEdit* text = editor.raw_editor()->editor();
        editor.raw_editor()->collapse_box()->setChecked(true);
        QCOMPARE(text->toPlainText(), QStringLiteral("<p>Old</p><img src=\"[BASE64 PNG ~2KB]\">"));
        // The collapsed view shows a placeholder and not the image data, so it must not be
        // editable. Only the display changes: html() still returns the full body.
        QVERIFY(text->isReadOnly());
        QCOMPARE(editor.raw_editor()->html(), old.body());
        editor.raw_editor()->collapse_box()->setChecked(false);
        QVERIFY(!text->isReadOnly());
        text->setPlainText(QStringLiteral("<p>New</p>") + image);
        QCOMPARE(editor.preview_panel()->shown_html(), QStringLiteral("<p>New</p>") + image);

        ModalAnswers answers;
        QVERIFY(editor.save_as_draft());
        // The stored row began as FAILED, the default of store(), which is what makes the status
        // check below mean something.
        const Campaign saved = stored().front();
        QCOMPARE(saved.body(), QStringLiteral("<p>New</p>") + image);
        QCOMPARE(saved.content_data(), QStringLiteral("{not json")); // kept as it was
        QCOMPARE(saved.status(), QStringLiteral("draft"));           // whatever it was before
    }

    void duplicate_without_editor_state_opens_as_raw_html_and_template_switch_hides_it() {
        const Campaign classic = save_classic();
        // The copy has the finished body but no content_data. The field values can't be recovered
        // from the body, so the editor falls back to raw HTML with no template selected.
        Campaign copy(classic.name() + QStringLiteral(" (Copy)"), classic.subject(), classic.body());
        CampaignRepository(db_->session()).create(copy);
        db_->session().commit();
        CampaignEditorDialog editor(db_->session(), copy);
        QVERIFY(!editor.raw_editor()->isHidden());
        QVERIFY(!editor.gallery()->get_selected_template());
        {
            // Replacing a raw body needs consent, just like replacing typed fields. The question
            // comes from the selection, the first step inside confirm().
            ModalAnswers answers({QMessageBox::Yes});
            confirm(editor, URGENT);
            QCOMPARE(answers.titles, QStringList{"Change Template"});
        }
        QVERIFY(editor.raw_editor()->isHidden());
        // The hidden raw editor now holds the template's HTML, so nothing of the copied body is
        // left in it.
        QCOMPARE(editor.raw_editor()->html(), get_template_by_name(URGENT)->value("html_body").toString());
    }

    void stored_template_reference_selects_the_builtin_of_that_name() {
        EmailTemplate reference(QStringLiteral("Event - Invitation"), QStringLiteral("event"),
                                QStringLiteral("<p>{{event_name}}</p>"));
        EmailTemplateRepository(db_->session()).create(reference);
        Campaign campaign = store(QStringLiteral("<p>Body</p>"));
        // The id exists only after create(). The campaign was stored without it, so it has to be
        // updated and committed before the editor opens.
        campaign.set_template_id(reference.id());
        CampaignRepository(db_->session()).update(campaign);
        db_->session().commit();
        CampaignEditorDialog editor(db_->session(), campaign);
        QCOMPARE(editor.gallery()->get_selected_template()->value("name").toString(),
                 QStringLiteral("Event - Invitation"));
        // The campaign has a body and no content_data, yet it is not shown as raw HTML: the
        // template named by the reference takes precedence.
        QVERIFY(editor.raw_editor()->isHidden());
    }

    void recipients_all_or_one_segment() {
        test::SegmentFixture people(db_->session());
        const QDateTime when = QDateTime::currentDateTimeUtc().addDays(-3);
        people.subscriber(QStringLiteral("donor1@example.org"), QString(), QString(), true, when);
        // Stored without consent by default, so donor1 and friend are the two counted below, while
        // donor2 still matches the segment's rule.
        people.subscriber(QStringLiteral("donor2@example.org"));
        people.subscriber(QStringLiteral("friend@example.org"), QString(), QString(), true, when);
        db_->session().commit();
        SegmentService segments(db_->session());
        SegmentCreateRequest request;
        request.name = QStringLiteral("Donors");
        const Segment donors = segments.create(request);
        segments.add_rule(*donors.id(), SegmentField::EMAIL, SegmentOperator::CONTAINS, QJsonValue("donor"));
        request.name = QStringLiteral("Alumni");
        segments.create(request);

        CampaignEditorDialog editor(db_->session());
        RecipientChooser* recipients = editor.recipients();
        QCOMPARE(recipients->consent_label()->text(), QStringLiteral("  (2 subscribers with consent)"));
        QCOMPARE(recipients->segment_box()->itemText(0), QStringLiteral("Select a segment..."));
        // Alumni was created after Donors but is listed first, after the prompt at index 0. The
        // segment is therefore looked up by its text further down and not by position.
        QCOMPARE(recipients->segment_box()->itemText(1), QStringLiteral("Alumni"));
        QVERIFY(!recipients->segment_box()->isEnabled());
        recipients->segment_button()->setChecked(true);
        QVERIFY(recipients->segment_box()->isEnabled());
        QCOMPARE(recipients->summary_label()->text(), QStringLiteral("Select a segment"));
        recipients->segment_box()->setCurrentIndex(recipients->segment_box()->findText(QStringLiteral("Donors")));
        // Two members, one without consent: the send mails one, and the editor says so.
        QCOMPARE(recipients->summary_label()->text(), QStringLiteral("Will send to 1 subscribers in 'Donors'"));
        // Switching to all recipients hides the chosen segment from selected_segment_id() but does
        // not clear the box. That is why switching back below is enough to save Donors again.
        recipients->all_button()->setChecked(true);
        QCOMPARE(recipients->summary_label()->text(), QStringLiteral("Will send to all 2 active subscribers"));
        QVERIFY(!recipients->selected_segment_id());

        recipients->segment_button()->setChecked(true);
        confirm(editor, QStringLiteral("Blank - Minimal"));
        fill_remaining_fields(*editor.token_editor());
        editor.name_edit()->setText(QStringLiteral("For donors"));
        {
            ModalAnswers answers;
            QVERIFY(editor.save_as_draft());
        }
        const Campaign saved = stored().front();
        QCOMPARE(saved.segment_id(), donors.id());
        CampaignEditorDialog reopened(db_->session(), saved);
        QVERIFY(reopened.recipients()->segment_button()->isChecked());
        QCOMPARE(reopened.recipients()->segment_box()->currentText(), QStringLiteral("Donors"));
        QCOMPARE(reopened.recipients()->selected_segment_id(), donors.id());
    }
    // Typed content never moves silently into another template.
    void switching_templates_asks_first_and_keeps_matching_fields() {
        const QString custom = QStringLiteral("Blank - Custom HTML");
        const QString minimal = QStringLiteral("Blank - Minimal");
        CampaignEditorDialog editor(db_->session());
        confirm(editor, custom);
        editor.token_editor()->set_field_text(QStringLiteral("subject_line"), QStringLiteral("Spring news"));
        editor.token_editor()->set_field_text(QStringLiteral("custom_content"), QStringLiteral("<p>Typed</p>"));
        // The token editor, the dialog and the gallery each report a current template. All three
        // have to agree after a refused switch as well as after an accepted one.
        const auto names = [&editor] {
            return QStringList{editor.token_editor()->current_template()->value("name").toString(),
                               editor.selected_template()->value("name").toString(),
                               editor.gallery()->get_selected_template()->value("name").toString()};
        };
        {
            // The selection call still returns true, since the template was found. The No then
            // puts the gallery's selection back to the previous template.
            ModalAnswers answers({QMessageBox::No});
            QVERIFY(editor.gallery()->select_template_by_name(minimal));
            QCOMPARE(answers.titles, QStringList{"Change Template"});
        }
        QCOMPARE(names(), (QStringList{custom, custom, custom}));
        QCOMPARE(editor.token_editor()->field_text(QStringLiteral("custom_content")), QStringLiteral("<p>Typed</p>"));

        // Confirming the chosen template again changes nothing.
        {
            // Has no answers to give, and is here to show that no box was opened.
            ModalAnswers answers;
            confirm(editor, custom);
            QVERIFY(answers.titles.isEmpty());
        }
        QCOMPARE(editor.token_editor()->field_text(QStringLiteral("custom_content")), QStringLiteral("<p>Typed</p>"));
        QCOMPARE(editor.token_editor()->field_text(QStringLiteral("subject_line")), QStringLiteral("Spring news"));

        {
            ModalAnswers answers({QMessageBox::Yes});
            // Selecting is enough this time. With fields already loaded, an accepted switch loads
            // the new template at once, without the use button.
            QVERIFY(editor.gallery()->select_template_by_name(minimal));
        }
        QCOMPARE(names(), (QStringList{minimal, minimal, minimal}));
        QCOMPARE(editor.token_editor()->field_text(QStringLiteral("subject_line")), QStringLiteral("Spring news"));
        // Runs after the switch and must leave carried-over text alone; the check of the saved
        // body below would fail if it overwrote it.
        fill_remaining_fields(*editor.token_editor());
        editor.name_edit()->setText(QStringLiteral("Switched"));
        ModalAnswers answers;
        QVERIFY(editor.save_as_draft());
        const Campaign saved = stored().front();
        QCOMPARE(CampaignContentData::parse(saved.content_data())->template_name, minimal);
        QVERIFY(saved.body().contains(QStringLiteral("<p>Typed</p>"))); // carried over
        // An empty result means that no content token would hold up a send of this campaign.
        QVERIFY(ContentTokenCheck::unfilled(saved.subject(), saved.body(), saved.content_data()).isEmpty());
    }

    void raw_html_body_is_replaced_only_after_confirmation() {
        const Campaign legacy = store(QStringLiteral("<p>Hand written</p>"));
        CampaignEditorDialog editor(db_->session(), legacy);
        {
            ModalAnswers answers({QMessageBox::No});
            QVERIFY(editor.gallery()->select_template_by_name(CLASSIC));
            QCOMPARE(answers.titles, QStringList{"Change Template"});
        }
        // After the refusal the editor is still in raw mode, and saving writes the handwritten
        // body and not the template's.
        QVERIFY(!editor.raw_editor()->isHidden());
        QVERIFY(!editor.selected_template());
        editor.name_edit()->setText(QStringLiteral("Kept"));
        ModalAnswers answers;
        QVERIFY(editor.save_as_draft());
        QCOMPARE(stored().front().body(), QStringLiteral("<p>Hand written</p>"));
    }

    // Content tokens left unfilled: saving names them, sending refuses.
    void unfilled_content_is_named_and_blocks_sending() {
        CampaignEditorDialog editor(db_->session());
        editor.name_edit()->setText(QStringLiteral("Invite"));
        editor.from_email_edit()->setText(QStringLiteral("news@example.org"));
        confirm(editor, QStringLiteral("Event - Invitation"));
        // Fills everything and then empties one field, so exactly one token is left to be named in
        // the message.
        fill_remaining_fields(*editor.token_editor());
        editor.token_editor()->set_field_text(QStringLiteral("event_name"), QString());
        // A typed subject keeps its content token; the preview shows it as it will be stored.
        editor.subject_edit()->setText(QStringLiteral("You're Invited: {{event_name}} - RSVP now"));
        QCOMPARE(editor.preview_panel()->subject_label()->text(),
                 QStringLiteral("You're Invited: {{event_name}} - RSVP now"));
        QList<qint64> launched;
        editor.set_send_launcher([&launched](qint64 id, QWidget*) {
            launched << id;
            return true;
        });
        {
            ModalAnswers answers;
            QVERIFY(!editor.send_now());
            QCOMPARE(answers.titles, QStringList{"Validation Error"});
            QCOMPARE(answers.texts, QStringList{"Fill in these content fields before sending: {{event_name}}"});
        }
        QVERIFY(launched.isEmpty());
        QVERIFY(stored().empty());
        // Filling the field does not touch a subject the user typed, so the token in the subject
        // still blocks the next attempt.
        editor.token_editor()->set_field_text(QStringLiteral("event_name"), QStringLiteral("Gala"));
        {
            ModalAnswers answers;
            QVERIFY(!editor.send_now()); // the subject still holds the token as typed
        }
        editor.subject_edit()->setText(QStringLiteral("You're Invited: the Gala"));
        {
            ModalAnswers answers;
            QVERIFY(editor.send_now());
        }
        // Of the three attempts only the last one reached the launcher.
        QCOMPARE(launched.size(), 1);
    }

    void sent_campaign_opens_read_only_and_offers_duplicate() {
        const Campaign sent = store(QStringLiteral("<p>Already out</p>"), QString(), CampaignStatus::SENT);
        CampaignEditorDialog editor(db_->session(), sent);
        QVERIFY(editor.is_read_only());
        QVERIFY(!editor.save_button()->isEnabled());
        QVERIFY(!editor.send_button()->isEnabled());
        QVERIFY(editor.name_edit()->isReadOnly());
        QVERIFY(!editor.duplicate_button()->isHidden());
        {
            ModalAnswers answers;
            // Calls the method directly, past the disabled button, to show that the save itself
            // refuses a sent campaign.
            QVERIFY(!editor.save_as_draft());
            QCOMPARE(answers.titles, QStringList{"Campaign Already Sent"});
        }
        QCOMPARE(stored().front().status(), QStringLiteral("sent"));
        QSignalSpy duplicate(&editor, &CampaignEditorDialog::duplicate_requested);
        // Asking for a duplicate closes the editor as rejected and passes the id of the sent
        // campaign to whoever listens.
        editor.duplicate_button()->click();
        QCOMPARE(duplicate.count(), 1);
        QCOMPARE(duplicate.first().first().toLongLong(), *sent.id());
        QCOMPARE(editor.result(), int(QDialog::Rejected));

        // Sent while the editor was open: the save is refused too.
        const Campaign draft = store(QStringLiteral("<p>Draft</p>"), QString(), CampaignStatus::DRAFT);
        CampaignEditorDialog open(db_->session(), draft);
        QVERIFY(!open.is_read_only());
        // Changes the row behind the open editor, whose own copy still says draft. The refusal
        // shows that saving looks at the stored status and doesn't rely on that copy.
        db_->session().execute(QStringLiteral("UPDATE campaigns SET status = 'sent' WHERE id = ?"), {*draft.id()});
        db_->session().commit();
        ModalAnswers answers;
        QVERIFY(!open.save_as_draft());
        QCOMPARE(answers.titles, QStringList{"Campaign Already Sent"});
    }

    void cancel_asks_only_with_unsaved_changes() {
        CampaignEditorDialog untouched(db_->session());
        {
            ModalAnswers answers;
            // The values an editor starts with don't count as changes, so closing it at once asks
            // nothing.
            untouched.reject();
            QVERIFY(answers.titles.isEmpty());
        }
        QCOMPARE(untouched.result(), int(QDialog::Rejected));

        CampaignEditorDialog editor(db_->session());
        // Without this the editor would not be visible in the first place, and the two visibility
        // checks below could not tell whether it stayed open or closed.
        editor.show();
        editor.name_edit()->setText(QStringLiteral("Half done"));
        {
            ModalAnswers answers({QMessageBox::No});
            // QDialog turns Escape into reject(), so the key leads to the same question as
            // cancelling.
            QTest::keyClick(&editor, Qt::Key_Escape);
            QCOMPARE(answers.titles, QStringList{"Discard Changes?"});
        }
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.name_edit()->text(), QStringLiteral("Half done"));
        {
            ModalAnswers answers({QMessageBox::Yes});
            editor.reject();
        }
        QVERIFY(!editor.isVisible());
    }
};

// Supplies main() with a QApplication and runs the private slots. The class with Q_OBJECT is
// defined in a source file and not a header, so the generated moc code has to be included after
// it.
QTEST_MAIN(TestCampaignEditor)
#include "test_campaign_editor.moc"
