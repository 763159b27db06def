/*
 * Drives the segment page, the segment editor and the campaign dialogs through a real main window
 * on a test database, then checks widgets, stored segments and, in the last test, the mail that
 * arrived. init() renews settings, database, credentials and provider for each test, and each test
 * opens the window itself after storing the rows it wants present from the start. Modal dialogs
 * block the click that opens them, so a ModalAnswers object with replies or handlers is set up
 * before that click. Stored results are read back through fresh SegmentService objects on the same
 * database session.
 */
#include "repositories/CampaignRepository.h"
#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/segmentation/SegmentService.h"
#include "services/sending/EmailProvider.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/ModalAnswers.h"
#include "ui/campaigns/CampaignEditorDialog.h"
#include "ui/campaigns/ContentFill.h"
#include "ui/campaigns/RecipientChooser.h"
#include "ui/campaigns/TemplateGalleryWidget.h"
#include "ui/campaigns/TokenEditorWidget.h"
#include "ui/campaigns/send/SendCampaignDialog.h"
#include "ui/segmentation/RuleBuilderWidget.h"
#include "ui/segmentation/SegmentEditorDialog.h"
#include "ui/segmentation/SegmentListView.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>

using namespace brevlon;
using test::TestPeers;

// The segment page through the running window: Ctrl+3 reaches it, its
// buttons open the editor, and what the editor saves is what campaigns send to.
class TestSegmentPage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    // provider_ is built from this store, so the store is created before it in init() and released
    // after it in cleanup().
    std::unique_ptr<CredentialStore> credentials_;
    std::shared_ptr<EmailProvider> provider_;
    std::unique_ptr<MainWindow> window_;
    // Set once when the test object is constructed, unlike the members that init() renews.
    TestPeers peers_ = TestPeers::from_env();

    void open_window() {
        window_ = std::make_unique<MainWindow>();
        window_->set_email_provider(provider_);
        // The window is really shown because isVisible() is false for widgets inside a hidden
        // window.
        window_->show();
    }

    // Dereferences window_, so open_window() must have run first.
    SegmentListView* page() const { return window_->segment_view(); }

    QStringList listed() const {
        QStringList texts;
        for (int i = 0; i < page()->list()->count(); ++i)
            texts << page()->list()->item(i)->text();
        return texts;
    }

    // Stores a segment through the service, bypassing the editor. The new id is dereferenced at
    // once, so the name and rules must be ones the service accepts; without rules it stores a
    // segment with none.
    qint64 stored_segment(const QString& name, const QList<QVariantMap>& rules = {}) {
        SegmentCreateRequest request;
        request.name = name;
        request.rules = rules;
        return *SegmentService(db_->session()).create(request).id();
    }

    // Relies on the editor appending the new row, which makes it the last builder. The field is
    // set before the operator because changing the field refills the operator list. It is static
    // so that handlers which capture nothing can call it.
    static RuleBuilderWidget* add_rule(SegmentEditorDialog* editor, const QString& field, const QString& op) {
        editor->add_rule_button()->click();
        RuleBuilderWidget* rule = editor->rule_builders().last();
        rule->field_box()->setCurrentText(field);
        rule->operator_box()->setCurrentText(op);
        return rule;
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        // Clearing comes first so that values set by the previous test cannot leak into the
        // provider or window built for this one.
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
        credentials_ = std::make_unique<CredentialStore>(nullptr);
        provider_ = std::make_shared<EmailProvider>(get_settings_manager(), *credentials_);
        get_settings_manager().set_sender_email(QStringLiteral("news@example.org"));
    }
    void cleanup() {
        // Released in the reverse order of init(): the window first, since its pages work on the
        // provider and the database.
        window_.reset();
        provider_.reset();
        credentials_.reset();
        db_.reset();
    }

    void ctrl_3_shows_the_page_and_its_empty_state() {
        open_window();
        // The action is triggered directly and its shortcut compared separately, so the test does
        // not depend on keyboard focus.
        window_->actions().views[MainWindow::VIEW_SEGMENTS]->trigger();
        QCOMPARE(window_->current_view(), MainWindow::VIEW_SEGMENTS);
        QCOMPARE(window_->views()->currentWidget(), page());
        QCOMPARE(window_->actions().views[MainWindow::VIEW_SEGMENTS]->shortcut(), QKeySequence("Ctrl+3"));
        QVERIFY(page()->empty_state()->isVisible());
        QVERIFY(!page()->list()->isVisible());
        QVERIFY(!page()->edit_button()->isEnabled());
    }

    // The page's grey introduction reads at 4.5:1 in both themes, also after
    // switching theme while the window is open.
    void description_reads_in_both_themes() {
        open_window();
        window_->actions().views[MainWindow::VIEW_SEGMENTS]->trigger();
        auto* description = page()->findChild<QLabel*>(QStringLiteral("segment_page_description"));
        QVERIFY(description);
        for (ThemeMode mode : {ThemeMode::DARK, ThemeMode::LIGHT}) {
            get_theme_manager().apply_theme(mode);
            // The style must have settled the label's palette before its colours are read below.
            description->ensurePolished();
            const QColor text = description->palette().color(description->foregroundRole());
            const QColor window = QApplication::palette().color(QPalette::Window);
            QVERIFY2(contrast_ratio(text, window) >= 4.5, qPrintable(text.name() + " on " + window.name()));
        }
    }

    void list_shows_rules_members_and_description() {
        test::SegmentFixture f(db_->session());
        f.subscriber("a@gmail.com");
        f.subscriber("b@yahoo.com");
        const qint64 id =
            stored_segment("Gmail", {{{"field", "email_domain"}, {"operator", "equals"}, {"value", "gmail.com"}}});
        // Only the description is set; the row text checked below shows that the name and the rule
        // survive such a partial update.
        SegmentUpdateRequest described;
        described.description = "ten chars!";
        SegmentService(db_->session()).update(id, described);
        open_window();
        // Polls with the event loop running, because the member count may reach the row after the
        // window has opened. Only the gmail.com address matches the rule, hence 1 of the 2
        // subscribers.
        QTRY_COMPARE(listed(), QStringList{"Gmail\n  ten chars!...\n  1 rule(s) • 1 subscriber(s)"});
        // The count was stored, so the next refresh shows it at once.
        QCOMPARE(SegmentService(db_->session()).get(id)->subscriber_count(), std::optional<qint64>(1));
    }

    void editor_refuses_incomplete_rules_and_asks_before_saving_none() {
        open_window();
        window_->actions().views[MainWindow::VIEW_SEGMENTS]->trigger();
        ModalAnswers answers({QMessageBox::No, QMessageBox::Yes}); // the warning needs no answer
        // This handler runs inside the click on the new button further down, while the editor is
        // open. A failing QVERIFY here records the failure but returns from the lambda, not from
        // the test.
        answers.add_handler([](QDialog* dialog) {
            auto* editor = qobject_cast<SegmentEditorDialog*>(dialog);
            QVERIFY(editor);
            QCOMPARE(editor->windowTitle(), QStringLiteral("New Segment"));
            editor->name_input()->setText("Everyone");
            // The operator needs a value and none is typed, so the rule is incomplete.
            RuleBuilderWidget* blank = add_rule(editor, "Email", "contains");
            editor->save_button()->click(); // refused, naming the rule
            QVERIFY(editor->isVisible());
            // Removing the only row leaves the editor without rules, so the next save gets past
            // the incomplete check and reaches the "No Rules" question.
            blank->remove_button()->click();
            editor->save_button()->click(); // no rules: No keeps the editor open
            QVERIFY(editor->isVisible());
            editor->save_button()->click(); // Yes saves
        });
        page()->new_button()->click();
        // The text joins the rule's position counted from 1, its field, its operator and the
        // problem the rule row reports.
        QCOMPARE(answers.texts.value(0), QStringLiteral("Rule 1 (Email contains) is incomplete: enter a value."));
        // Title 0 belongs to the incomplete-rule warning, so mid(1) leaves the question asked
        // twice: once answered No, once Yes.
        QCOMPARE(answers.titles.mid(1), QStringList({"No Rules", "No Rules"}));
        QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Segment 'Everyone' saved successfully"));
        QVERIFY(SegmentService(db_->session()).get_by_name("Everyone")->rules().empty());
        QVERIFY(page()->list()->isVisible());
    }

    void edit_replaces_the_rules_in_screen_order_and_duplicate_copies_them() {
        const qint64 id =
            stored_segment("Rates", {{{"field", "open_rate"}, {"operator", "greater_than"}, {"value", 0.2}}});
        open_window();
        page()->list()->setCurrentRow(0);
        {
            // No replies are queued, because this save should raise no question. The enclosing
            // block ends the handler's life before the later steps.
            ModalAnswers answers({}, [](QDialog* dialog) {
                auto* editor = qobject_cast<SegmentEditorDialog*>(dialog);
                QVERIFY(editor);
                QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Segment: Rates"));
                QCOMPARE(editor->rule_builders().size(), 1);
                QCOMPARE(editor->rule_builders()[0]->number_input()->value(), 20.0);
                RuleBuilderWidget* days = add_rule(editor, "Last Open Date", "is within last N days");
                days->number_input()->setValue(30);
                // The first rule is changed after the second was added, so the saved order can be
                // told apart from the order of editing. 35 on screen is stored as 0.35.
                editor->rule_builders()[0]->number_input()->setValue(35);
                editor->save_button()->click();
            });
            page()->edit_button()->click();
            QCOMPARE(answers.dialogs_seen, 1);
        }
        // Read by the original id, which shows that the edit changed the segment in place instead
        // of storing a new one.
        const Segment saved = *SegmentService(db_->session()).get(id);
        QCOMPARE(saved.rules().size(), size_t(2));
        QCOMPARE(saved.rules()[0].get_value().toDouble(), 0.35);
        QCOMPARE(saved.rules()[1].field(), QStringLiteral("last_open_date"));
        QCOMPARE(saved.rules()[1].get_value(), QJsonValue(qint64(30)));

        // The page's buttons act on the current row, so the row is selected again after the edit.
        page()->list()->setCurrentRow(0);
        page()->duplicate_button()->click();
        const std::optional<Segment> copy = SegmentService(db_->session()).get_by_name("Rates (Copy)");
        QVERIFY(copy);
        QCOMPARE(copy->rules().size(), size_t(2));
        QCOMPARE(page()->list()->count(), 2);

        ModalAnswers missing;
        // Called directly because no list row carries this id. The single recorded text shows that
        // the user gets one message and no second one.
        window_->edit_segment(4242);
        QCOMPARE(missing.texts, QStringList{"Could not find segment with ID 4242."});
    }

    // A campaign that still sends to the segment keeps it; a draft is named before it loses its segment.
    void delete_names_the_campaigns_and_spares_a_busy_segment() {
        const qint64 id = stored_segment("Donors");
        Campaign draft("Spring appeal", "Hello", "<p>Hi</p>");
        draft.set_segment_id(id);
        CampaignRepository campaigns(db_->session());
        campaigns.create(draft);
        db_->session().commit();
        open_window();
        page()->list()->setCurrentRow(0);
        {
            // Answering No must leave the segment in place; the text has to say beforehand what
            // deletion would do to the campaign.
            ModalAnswers answers({QMessageBox::No});
            page()->delete_button()->click();
            QVERIFY(answers.texts.value(0).contains("These campaigns use it and would then go to all subscribers: "
                                                    "'Spring appeal'"));
        }
        QVERIFY(SegmentService(db_->session()).get(id));

        // The same campaign now counts as busy, so the page refuses outright: the only title
        // recorded is the refusal, with no question before it.
        draft.set_status(CampaignStatus::SENDING);
        campaigns.update(draft);
        db_->session().commit();
        {
            ModalAnswers answers;
            page()->delete_button()->click();
            QCOMPARE(answers.titles, QStringList{"Segment In Use"});
            // The service refuses too, whoever asks.
            window_->delete_segment(id);
            QCOMPARE(answers.titles.value(1), QStringLiteral("Error"));
            QVERIFY(answers.texts.value(1).contains("'Spring appeal' is scheduled or sending"));
        }
        QVERIFY(SegmentService(db_->session()).get(id));

        draft.set_status(CampaignStatus::DRAFT);
        campaigns.update(draft);
        db_->session().commit();
        {
            ModalAnswers answers({QMessageBox::Yes});
            // The row is selected again before deleting, as the button works on the current row.
            page()->list()->setCurrentRow(0);
            page()->delete_button()->click();
        }
        QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Segment 'Donors' deleted"));
        QVERIFY(!SegmentService(db_->session()).get(id));
        // The campaign itself survives the deletion and only loses its link to the segment.
        QVERIFY(!campaigns.get_by_id(*draft.id())->segment_id());
        // This test does not switch to the segment view, so visibility is asked relative to the
        // page instead of the screen.
        QVERIFY(page()->empty_state()->isVisibleTo(page()));
    }

    // Build "tag contains donor AND open rate > 20 %" in the editor, see its
    // live count, save it, choose it for a campaign and send through the
    // local SMTP peer: exactly its consenting members receive mail.
    void segment_built_in_the_editor_is_what_a_campaign_sends_to() {
        BREVLON_REQUIRE_TEST_PEERS(peers_);
        SettingsManager& settings = get_settings_manager();
        // These settings are made after init() built the provider, so the send relies on the
        // provider reading them later than its construction.
        settings.set_email_provider(QStringLiteral("smtp"));
        settings.set_value(SettingsManager::KEY_SMTP_HOST, QStringLiteral("127.0.0.1"));
        settings.set_value(SettingsManager::KEY_SMTP_PORT, peers_.smtp_starttls_port);
        settings.set_value(SettingsManager::KEY_SMTP_USERNAME, peers_.smtp_user);
        settings.set_organization_name(QStringLiteral("Harbor Food Bank"));
        settings.set_organization_address(QStringLiteral("1 Pier Road\nPort Town"));
        QVERIFY(credentials_->store(CredentialType::SMTP_PASSWORD, peers_.smtp_password).success);
        EndpointOverrides endpoints;
        // The peer is reached on its STARTTLS port, so the provider is given the peers' CA file.
        endpoints.ca_file = peers_.ca_path;
        provider_->set_endpoint_overrides(endpoints);

        const QDateTime consent = QDateTime::currentDateTimeUtc().addDays(-100);
        const QDateTime sent = QDateTime::currentDateTimeUtc().addDays(-10);
        test::SegmentFixture f(db_->session());
        // The open rate follows from opens over deliveries: 1 of 2 is 50 %, 1 of 5 is 20 %. Each
        // of the last three people misses the mailing for one reason: no consent, a rate that is
        // not above 20 %, or the wrong tag. The volunteer has a rate of 100 %, so only the tag can
        // exclude that person.
        struct Person {
            QString label;
            QString tags;
            bool consent;
            int deliveries;
            int opens;
        };
        const QList<Person> people{{"engaged", "donor", true, 2, 1}, // 50 %: member, mailed
                                   {"silent", "donor", false, 2, 1}, // member without consent
                                   {"exactly", "donor", true, 5, 1}, // 20 % is not above 20 %
                                   {"volunteer", "volunteer", true, 1, 1}};
        QMap<QString, QString> address;
        for (const Person& p : people) {
            // A fresh address per run keeps mail from earlier runs out of the counts at the end.
            address[p.label] = TestPeers::unique_address(QStringLiteral("segment-") + p.label);
            const qint64 id = f.subscriber(address[p.label], p.label, p.tags, p.consent,
                                           p.consent ? std::optional<QDateTime>(consent) : std::nullopt);
            for (int i = 0; i < p.deliveries; ++i)
                f.delivery(id, sent);
            for (int i = 0; i < p.opens; ++i)
                f.event(id, "open", sent);
        }
        db_->session().commit();
        // Set one second back so that a message stamped slightly early, for example with the
        // fraction of a second cut off, still counts as new.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);

        open_window();
        QString live_count;
        {
            // The label text is copied out and compared again after the dialog closes; if the
            // handler did not run or left early, live_count stays empty and that check fails.
            ModalAnswers answers({}, [&live_count](QDialog* dialog) {
                auto* editor = qobject_cast<SegmentEditorDialog*>(dialog);
                QVERIFY(editor);
                editor->name_input()->setText("Engaged donors");
                add_rule(editor, "Tags", "contains")->text_input()->setText("donor");
                add_rule(editor, "Open Rate (%)", "is greater than")->number_input()->setValue(20);
                // The preview is awaited for up to ten seconds while the editor stays open. It
                // counts both "engaged" and "silent", since consent matters for mailing and not
                // for membership.
                QTRY_COMPARE_WITH_TIMEOUT(editor->preview_label()->text(), QStringLiteral("Matches 2 subscriber(s)"),
                                          10000);
                live_count = editor->preview_label()->text();
                editor->save_button()->click();
            });
            page()->new_button()->click();
        }
        QCOMPARE(live_count, QStringLiteral("Matches 2 subscriber(s)"));
        QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Segment 'Engaged donors' saved successfully"));

        bool done = false;
        ModalAnswers answers({QMessageBox::Yes});
        // The two handlers follow the order in which the dialogs open: the campaign editor first,
        // then the send dialog that its send button brings up.
        answers.add_handler([](QDialog* dialog) {
            auto* editor = qobject_cast<CampaignEditorDialog*>(dialog);
            QVERIFY(editor);
            QVERIFY(editor->gallery()->select_template_by_name(QStringLiteral("Newsletter - Classic")));
            editor->gallery()->use_button()->click();
            editor->name_edit()->setText(QStringLiteral("Donor letter"));
            editor->token_editor()->set_field_text(QStringLiteral("featured_title"), QStringLiteral("Thank you"));
            fill_remaining_fields(*editor->token_editor());
            // The segment option is switched on before a segment is picked; the check below
            // confirms that the name was found and yields an id.
            editor->recipients()->segment_button()->click();
            editor->recipients()->segment_box()->setCurrentText(QStringLiteral("Engaged donors"));
            QVERIFY(editor->recipients()->selected_segment_id());
            editor->send_button()->click();
        });
        answers.add_handler([&done](QDialog* dialog) {
            auto* send = qobject_cast<SendCampaignDialog*>(dialog);
            QVERIFY(send);
            send->start_send();
            QTRY_COMPARE_WITH_TIMEOUT(send->pages()->currentIndex(), SendCampaignDialog::PAGE_RESULT, 20000);
            // result() is tested before it is read, since reaching the result page alone does not
            // prove that mail went out. Exactly one message must be sent, the one to "engaged".
            done = send->result() && send->result()->sent == 1;
            send->accept();
        });
        // Returns only after the dialogs have closed, so done already holds the outcome on the
        // next line.
        window_->actions().new_campaign->trigger();
        QVERIFY(done);
        // The peer's mailboxes are checked per person, so a single message sent to the wrong
        // address would fail even though the sent count is right.
        for (const Person& p : people)
            QCOMPARE(peers_.smtp_messages(since, address[p.label]).size(), p.label == "engaged" ? 1 : 0);
    }
};

// Defines main() for this file's tests, so it has to be built as a program separate from the rule
// builder tests.
QTEST_MAIN(TestSegmentPage)
#include "test_segment_page.moc"
