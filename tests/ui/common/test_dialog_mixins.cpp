/*
 * Checks that dialogs remember their size between openings and can open the help section that fits
 * them. A dialog restores its geometry while it is constructed and saves it when it is accepted,
 * rejected or closed, under a settings key built from geometry_id(). Help goes from a window event
 * to a context id, then to a guide section, then to a handler installed for the whole program.
 * Settings and handler are shared state, so init() resets both before each test.
 */
#include "services/SettingsManager.h"
#include "support/LogCapture.h"
#include "support/TestSettings.h"
#include "ui/common/GeometryPersistenceMixin.h"
#include "ui/common/PersistentDialog.h"
#include "ui/common/WithContextHelp.h"

#include <QApplication>
#include <QScreen>
#include <QWizard>
#include <QtTest>

using namespace brevlon;

namespace {

// Stands in for a real dialog that uses both mixins: remembered geometry from PersistentDialog and
// context help wrapped around it.
class EditSubscriberDialog : public WithContextHelp<PersistentDialog> {
  public:
    explicit EditSubscriberDialog(QWidget* parent = nullptr) : WithContextHelp<PersistentDialog>(parent) {
        // Must run in this constructor and not in a base one. geometry_id() is virtual, and during
        // base construction the override below is not yet in effect, so the lookup would use the
        // base id "dialog".
        _restore_geometry();
    }
    QString geometry_id() const override { return QStringLiteral("edit_subscriber"); }
    QString _get_help_context_id() const override { return QStringLiteral("edit_subscriber"); }
};

// Applies the geometry mixin straight to QWizard, to show that it does not depend on
// PersistentDialog.
class ImportWizard : public WithGeometryPersistence<QWizard> {
  public:
    ImportWizard() { _restore_geometry(); }
    QString geometry_id() const override { return QStringLiteral("csv_import_wizard"); }
};

} // namespace

class TestDialogMixins : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        test::TestSettings::clear();
        // Removes the handler left by an earlier test. The one in
        // whats_this_mode_opens_context_help() refers to local variables of that test and must not
        // be called once it has returned.
        HelpButtonMixin::set_context_help_handler({});
    }

    void known_dialogs_have_default_sizes_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("size");
        QTest::newRow("add_subscriber") << "add_subscriber" << QSize(450, 350);
        QTest::newRow("manage_tags") << "manage_tags" << QSize(600, 450);
        QTest::newRow("send_campaign") << "send_campaign" << QSize(700, 550);
        QTest::newRow("template_preview") << "template_preview" << QSize(1100, 800);
        QTest::newRow("image_embed") << "image_embed" << QSize(550, 500);
        QTest::newRow("image_edit") << "image_edit" << QSize(550, 450);
        QTest::newRow("image_manager") << "image_manager" << QSize(650, 500);
        // "dialog" is the id of a PersistentDialog that does not override geometry_id(). It gets
        // the same size as an id that is not known at all.
        QTest::newRow("unnamed") << "dialog" << QSize(600, 400);
        QTest::newRow("unknown") << "something_else" << QSize(600, 400);
    }
    void known_dialogs_have_default_sizes() {
        QFETCH(QString, id);
        QFETCH(QSize, size);
        QCOMPARE(GeometryPersistenceMixin::default_geometry_size(id), size);
    }

    void unnamed_dialog_opens_at_default_size() {
        PersistentDialog dialog;
        // With nothing stored the result is false, yet the dialog still takes its default size, so
        // false means "nothing restored" and not "size untouched".
        QVERIFY(!dialog._restore_geometry());
        QCOMPARE(dialog.geometry_id(), QStringLiteral("dialog"));
        QCOMPARE(dialog.size(), QSize(600, 400));
    }

    void cancelled_dialog_still_remembers_geometry() {
        {
            // The inner block destroys this dialog before the next one is built, so the new size
            // can only travel through the settings.
            EditSubscriberDialog first;
            QCOMPARE(first.size(), QSize(450, 350));
            first.show();
            first.resize(520, 410);
            first.reject();
        }
        // The geometry must be stored as raw bytes, the type that QWidget::saveGeometry() returns,
        // and not as text.
        QVERIFY(get_settings_manager().get_value("geometry/edit_subscriber").typeId() == QMetaType::QByteArray);
        EditSubscriberDialog second;
        QCOMPARE(second.size(), QSize(520, 410));
    }

    void closing_and_accepting_save_too_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accept") << true;
        QTest::newRow("close") << false;
    }
    void closing_and_accepting_save_too() {
        QFETCH(bool, accept);
        {
            // Settings are cleared before each row too, so the size saved by the accept row cannot
            // make the close row pass.
            EditSubscriberDialog dialog;
            dialog.show();
            dialog.resize(480, 380);
            if (accept)
                dialog.accept();
            else
                dialog.close();
            // Closing a visible QDialog goes through reject(), so the close row ends with
            // Rejected.
            QCOMPARE(dialog.result(), accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
        EditSubscriberDialog again;
        QCOMPARE(again.size(), QSize(480, 380));
    }

    void wizard_base_remembers_geometry() {
        {
            ImportWizard wizard;
            QCOMPARE(wizard.size(), QSize(750, 600));
            wizard.show();
            wizard.resize(800, 640);
            wizard.reject();
        }
        ImportWizard again;
        // As left, within what the screen has room for.
        const QSize room =
            again.screen()->availableGeometry().size() -
            QSize(GeometryPersistenceMixin::FRAME_ALLOWANCE_WIDTH, GeometryPersistenceMixin::FRAME_ALLOWANCE_HEIGHT);
        // Takes the smaller value in each direction. With room for 1024x600, for example, the
        // expected size is 800x600, so the test also holds on a small screen.
        QCOMPARE(again.size(), QSize(800, 640).boundedTo(room));
    }

    void context_sections_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("section");
        // Several contexts may share one section: adding and editing a subscriber both lead to
        // "add-subscribers".
        QTest::newRow("add") << "add_subscriber"
                             << "add-subscribers";
        QTest::newRow("edit") << "edit_subscriber"
                              << "add-subscribers";
        QTest::newRow("list") << "subscriber_list"
                              << "subscribers";
        QTest::newRow("export") << "export_dialog"
                                << "import-export";
        QTest::newRow("campaign") << "campaign_editor"
                                  << "create-campaign";
        QTest::newRow("templates") << "template_manager"
                                   << "templates";
        QTest::newRow("scheduling") << "scheduling"
                                    << "scheduling";
        QTest::newRow("troubleshooting") << "troubleshooting"
                                         << "troubleshooting";
        QTest::newRow("faq") << "faq"
                             << "faq";
        // A context without a section gives an empty string, as does an empty context, so callers
        // need no separate error path.
        QTest::newRow("unknown") << "no_such_context"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void context_sections() {
        QFETCH(QString, context);
        QFETCH(QString, section);
        QCOMPARE(HelpButtonMixin::_context_to_section(context), section);
    }

    void whats_this_mode_opens_context_help() {
        test::LogCapture log;
        QWidget* origin = nullptr;
        // Starts as "unset" and not as empty, because an empty section is a possible result. The
        // value thus shows whether the handler ran at all.
        QString shown_section = "unset";
        HelpButtonMixin::set_context_help_handler([&](QWidget* from, const QString& section) {
            origin = from;
            shown_section = section;
        });
        EditSubscriberDialog dialog;
        QEvent enter(QEvent::EnterWhatsThisMode);
        // sendEvent() returns true here because the dialog handles the event itself.
        QVERIFY(QCoreApplication::sendEvent(&dialog, &enter));
        QVERIFY(log.contains("DEBUG - Opening context help for: edit_subscriber"));
        QCOMPARE(origin, &dialog);
        // The context id edit_subscriber has been mapped to its section before the handler is
        // called; the handler never sees the raw id.
        QCOMPARE(shown_section, QStringLiteral("add-subscribers"));

        // Other events take the normal route.
        shown_section = "unset";
        QEvent other(QEvent::WhatsThisClicked);
        QCoreApplication::sendEvent(&dialog, &other);
        QCOMPARE(shown_section, QStringLiteral("unset"));
    }

    void context_help_without_guide_only_logs() {
        test::LogCapture log;
        EditSubscriberDialog dialog;
        // Counted after the dialog is built, so the dialog is part of both counts and any
        // difference would be a newly opened window.
        const qsizetype windows = QApplication::topLevelWidgets().size();
        dialog._open_context_help();
        QVERIFY(log.contains("Opening context help for: edit_subscriber"));
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void help_button_hint_keeps_other_flags() {
        EditSubscriberDialog dialog;
        // Set before the help hint is added. _init_help_button() has to combine its flag with the
        // existing ones, since setWindowFlags() replaces the whole set.
        dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        dialog._init_help_button();
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
};

QTEST_MAIN(TestDialogMixins)
#include "test_dialog_mixins.moc"
