// Saving what the user meant: preferences without provider credentials, the
// wheel over fields the user did not pick, the unsubscribe address and
// method after a restart or a reset, leaving with unsaved changes, and a
// keyring that comes back after a slow start.
#include "ui/settings/SettingsViewHarness.h"
#include "ui/theme/ThemeManager.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QWheelEvent>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

namespace {

QSettings stored() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("NonProfitBrevlon"),
                     QStringLiteral("NonProfitBrevlon"));
}

// One notch of the wheel over the middle of `widget`, delivered the way the
// application delivers it (to the parents when the widget leaves it).
void turn_wheel(QWidget* widget, int notches) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

QScrollArea* scroll_area_of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    return nullptr;
}

} // namespace

class TestSettingsViewSaving : public QObject, ViewFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { TestSettings::install(); }

    void init() {
        TestSettings::clear();
        machine = Machine();
        get_theme_manager().apply_font_size(SettingsManager::DEFAULT_FONT_SIZE);
        get_theme_manager().apply_theme(ThemeMode::LIGHT);
    }

    void cleanup() {
        close_view();
        get_theme_manager().apply_theme(ThemeMode::LIGHT);
    }

    void preferences_save_without_provider_credentials() {
        Page page = open_view(); // SendGrid chosen, no key anywhere
        page.spin("font_size_spin")->setValue(20);
        page.get<QComboBox>("theme_combo")->setCurrentIndex(2);
        page.edit("org_name_edit")->setText(QStringLiteral("Friends of the Park"));
        page.click("save_button");
        QCOMPARE(view->validation_texts, QStringList());
        QCOMPARE(get_settings_manager().get_font_size(), 20);
        QCOMPARE(get_settings_manager().get_theme_mode(), ThemeMode::DARK);
        QCOMPARE(get_settings_manager().get_organization_name(), QStringLiteral("Friends of the Park"));
        QCOMPARE(page.save_status(), QStringLiteral("Settings saved"));

        // Once the provider's own fields are touched, its checks apply.
        page.edit("smtp_username_edit")->setText(QStringLiteral("me"));
        page.click("save_button");
        QCOMPARE(view->validation_texts.size(), 1);
        QVERIFY(view->validation_texts.first().contains(QStringLiteral("- SendGrid API key is required")));

        // A malformed value stops a save whatever else changed.
        page = open_view();
        page.edit("from_email_edit")->setText(QStringLiteral("not an address"));
        page.spin("font_size_spin")->setValue(18);
        page.click("save_button");
        QCOMPARE(view->validation_texts.size(), 1);
        QCOMPARE(get_settings_manager().get_font_size(), 20);
    }

    void wheel_changes_only_the_focused_field() {
        Page page = open_view();
        view->resize(700, 420);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QSpinBox* port = page.spin("smtp_port_spin");
        QScrollArea* area = scroll_area_of(port);
        QVERIFY(area);
        QScrollBar* bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(0);
        area->ensureWidgetVisible(port);
        const int scrolled = bar->value();

        // Passing over the field while scrolling the page moves the page only.
        turn_wheel(port, -1);
        QCOMPARE(port->value(), 587);
        QVERIFY(bar->value() > scrolled);
        QVERIFY(!view->has_unsaved_changes());
        // The wheel does not give the focus either.
        QVERIFY(!port->hasFocus());

        port->setFocus();
        QTRY_VERIFY(port->hasFocus());
        turn_wheel(port, -1);
        QCOMPARE(port->value(), 586);

        auto* theme = page.get<QComboBox>("theme_combo");
        theme->clearFocus();
        const int index = theme->currentIndex();
        turn_wheel(theme, -1);
        QCOMPARE(theme->currentIndex(), index);
    }

    void unsubscribe_address_follows_the_reply_to() {
        get_settings_manager().set_reply_to(QStringLiteral("old@example.org"));
        Page page = open_view();
        // The field holds what the user typed, not the Reply-To standing in for it.
        QCOMPARE(page.edit("unsubscribe_email_edit")->text(), QString());
        page.edit("reply_to_edit")->setText(QStringLiteral("new@example.org"));
        page.click("save_button");
        QCOMPARE(view->validation_texts, QStringList());
        QCOMPARE(stored().value(QStringLiteral("sender/unsubscribe_email")).toString(), QString());
        QCOMPARE(get_settings_manager().get_unsubscribe_email(), QStringLiteral("new@example.org"));

        // A restart and another save do not freeze it.
        page = open_view();
        page.edit("org_name_edit")->setText(QStringLiteral("Park Friends"));
        page.click("save_button");
        get_settings_manager().set_reply_to(QStringLiteral("newer@example.org"));
        QCOMPARE(get_settings_manager().get_unsubscribe_email(), QStringLiteral("newer@example.org"));

        // An address the user sets is kept (the provider tab is edited, so
        // the provider needs its key).
        page = open_view();
        page.edit("unsubscribe_email_edit")->setText(QStringLiteral("stop@example.org"));
        page.edit("api_key_edit")->setText(QStringLiteral("SG.a-key-for-this-test-123"));
        page.click("save_button");
        QCOMPARE(view->validation_texts, QStringList());
        page = open_view();
        QCOMPARE(page.edit("unsubscribe_email_edit")->text(), QStringLiteral("stop@example.org"));
    }

    void a_method_can_be_picked_after_reset() {
        Page page = open_view();
        page.click("reset_button");
        QCOMPARE(page.selected("unsubscribe_cards"), QStringLiteral("mailto"));
        QVERIFY(page.card("unsubscribe_cards", "mailto")->isEnabled());
        page.edit("api_key_edit")->setText(QStringLiteral("SG.after-reset-12345678"));
        page.click("save_button");
        QCOMPARE(view->validation_texts, QStringList());
        QCOMPARE(stored().value(QStringLiteral("sender/unsubscribe_method")).toString(), QStringLiteral("mailto"));
    }

    void leaving_with_unsaved_changes_asks_first() {
        Page page = open_view();
        QVERIFY(view->confirm_leave());
        QCOMPARE(view->unsaved_questions, 0);

        page.edit("from_name_edit")->setText(QStringLiteral("Team"));
        view->unsaved_answer = QMessageBox::Cancel;
        QVERIFY(!view->confirm_leave());
        QCOMPARE(page.edit("from_name_edit")->text(), QStringLiteral("Team"));
        QVERIFY(view->has_unsaved_changes());

        view->unsaved_answer = QMessageBox::Discard;
        QVERIFY(view->confirm_leave());
        QCOMPARE(page.edit("from_name_edit")->text(), QString());
        QVERIFY(!view->has_unsaved_changes());
        QCOMPARE(get_settings_manager().get_sender_name(), QString());

        page.edit("from_name_edit")->setText(QStringLiteral("Team"));
        view->unsaved_answer = QMessageBox::Save;
        QVERIFY(view->confirm_leave());
        QCOMPARE(get_settings_manager().get_sender_name(), QStringLiteral("Team"));

        // A save that fails its checks keeps the user on the page.
        page.edit("from_email_edit")->setText(QStringLiteral("not an address"));
        QVERIFY(!view->confirm_leave());
        QCOMPARE(view->validation_texts.size(), 1);
        QCOMPARE(view->unsaved_questions, 4);
    }

    void keyring_back_after_a_slow_start_is_shown() {
        machine.state->time_out = true;
        Page page = open_view();
        QCOMPARE(page.text("storage_badge"), QStringLiteral("Using temporary storage"));
        store->set_retry_interval(0);
        machine.state->time_out = false;
        page.edit("api_key_edit")->setText(QStringLiteral("SG.key-after-the-keyring-12345"));
        page.click("save_button");
        QCOMPARE(view->validation_texts, QStringList());
        QCOMPARE(page.text("storage_badge"), QStringLiteral("Secure storage active"));
        QCOMPARE(machine.secret("sendgrid_api_key"), QStringLiteral("SG.key-after-the-keyring-12345"));
    }
};

QTEST_MAIN(TestSettingsViewSaving)
#include "test_settings_view_saving.moc"
