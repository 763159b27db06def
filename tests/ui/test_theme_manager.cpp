/*
 * Checks how ThemeManager turns two stored settings, a theme mode and a font size, into the
 * application's font, palette and style sheet. Most tests go through applied(), which stores both
 * values, builds a fresh manager and applies it, and then call a setter or preview and compare the
 * stored settings, the QApplication state and the emitted signals. The settings manager and the
 * QApplication are shared by the whole process, so what one test applies stays on the application
 * until another replaces it. The static helpers for schemes, sheets and palettes are checked
 * without a manager.
 */
#include "services/SettingsManager.h"
#include "support/LogCapture.h"
#include "support/TestSettings.h"
#include "ui/MainWindowFactory.h"
#include "ui/theme/ThemeManager.h"

#include <QApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>

using namespace brevlon;

class TestThemeManager : public QObject {
    Q_OBJECT

    // A manager starting from the given stored settings, applied to the app.
    std::unique_ptr<ThemeManager> applied(ThemeMode theme, int size) {
        // Both values are stored before the manager is built, because it takes its starting theme
        // and size from the settings. Signal spies in the tests are attached after this helper
        // returns, so nothing emitted during this first application is counted.
        get_settings_manager().set_theme_mode(theme);
        get_settings_manager().set_font_size(size);
        auto manager = std::make_unique<ThemeManager>();
        manager->apply_settings();
        return manager;
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    // Qt Test calls init before each test function and again before each data row, so a size
    // stored by one row is not the starting point of the next.
    void init() { test::TestSettings::clear(); }

    // Qt Test pairs this table with the function of the same name without _data. The scale is
    // font_size / 16, so size 10 gives 0.625 and 12 * 0.625 = 7.5, a tie that goes to the even 8.
    // Size 20 gives 1.25 and 10 * 1.25 = 12.5, which goes down to the even 12. Ordinary half-up
    // rounding would fail the 12.5 and 2.5 rows.
    void scaled_rounds_half_to_even_data() {
        QTest::addColumn<int>("font_size");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("base size") << 16 << 12.0 << 12;
        QTest::newRow("7.5 to 8") << 10 << 12.0 << 8;
        QTest::newRow("12.5 to 12") << 20 << 10.0 << 12;
        QTest::newRow("2.5 to 2") << 10 << 4.0 << 2;
        QTest::newRow("5.25 to 5") << 14 << 6.0 << 5;
        QTest::newRow("double at 32") << 32 << 7.0 << 14;
    }
    void scaled_rounds_half_to_even() {
        QFETCH(int, font_size);
        QFETCH(double, value);
        QFETCH(int, expected);
        auto manager = applied(ThemeMode::SYSTEM, font_size);
        // Exact comparison is sound here: dividing a small integer by 16 has an exact binary
        // representation, so the ties in the table are true ties.
        QCOMPARE(manager->scale_factor(), font_size / 16.0);
        QCOMPARE(manager->scaled(value), expected);
        // Width and height are rounded separately, each by the same rule as scaled(). For size 10
        // and value 4 that is 2.5 to 2 and 5.0 to 5, so the height is not simply twice the rounded
        // width.
        QCOMPARE(manager->scaled_size(value, 2 * value), QSize(expected, manager->scaled(2 * value)));
    }

    void settings_are_read_and_applied_at_start() {
        // The capture has to exist before applied() runs, since the line looked for below is
        // logged while the settings are being applied.
        test::LogCapture log;
        auto manager = applied(ThemeMode::DARK, 20);
        QCOMPARE(QApplication::font().pointSize(), 20);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(30, 30, 30));
        QVERIFY(qApp->styleSheet().contains("#2d2d2d"));
        QVERIFY(log.contains("INFO - Applied settings: theme=dark, font_size=20"));
    }

    void damaged_settings_read_as_defaults() {
        // set_value writes the raw entry, bypassing the typed setters, so text that is no number
        // and a mode that does not exist can reach the reader. They must come back as 16 and
        // SYSTEM.
        get_settings_manager().set_value(SettingsManager::KEY_FONT_SIZE, QStringLiteral("huge"));
        get_settings_manager().set_value(SettingsManager::KEY_THEME_MODE, QStringLiteral("blue"));
        ThemeManager manager;
        QCOMPARE(manager.get_font_size(), 16);
        QCOMPARE(manager.get_theme(), ThemeMode::SYSTEM);
    }

    void set_font_size_clamps_stores_and_announces_data() {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        // The accepted range is 10 to 32. Requests outside it are moved to the nearer end, and the
        // clamped number is what gets stored, applied and sent with the signal.
        QTest::newRow("too big") << 40 << 32;
        QTest::newRow("too small") << 5 << 10;
        QTest::newRow("in range") << 18 << 18;
    }
    void set_font_size_clamps_stores_and_announces() {
        QFETCH(int, requested);
        QFETCH(int, expected);
        auto manager = applied(ThemeMode::LIGHT, 16);
        QSignalSpy sizes(manager.get(), &ThemeManager::font_size_changed);
        QSignalSpy themes(manager.get(), &ThemeManager::theme_changed);
        manager->set_font_size(requested);
        QCOMPARE(get_settings_manager().get_value(SettingsManager::KEY_FONT_SIZE).toInt(), expected);
        QCOMPARE(manager->get_font_size(), expected);
        QCOMPARE(QApplication::font().pointSize(), expected);
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(sizes.first().first().toInt(), expected);
        // A size change rebuilds the look but must not be reported as a theme change.
        QCOMPARE(themes.count(), 0);
    }

    void unchanged_values_are_stored_without_signals() {
        auto manager = applied(ThemeMode::DARK, 16);
        QSignalSpy sizes(manager.get(), &ThemeManager::font_size_changed);
        QSignalSpy themes(manager.get(), &ThemeManager::theme_changed);
        // Someone else wrote other values meanwhile; saving must still store.
        get_settings_manager().set_value(SettingsManager::KEY_THEME_MODE, QStringLiteral("light"));
        // The store now says light and 30 while the manager still holds dark and 16. The setters
        // compare with the manager's own values to decide on signals, yet write in either case;
        // skipping the write for an unchanged value would leave 30 stored.
        get_settings_manager().set_value(SettingsManager::KEY_FONT_SIZE, 30);
        manager->set_theme(ThemeMode::DARK);
        manager->set_font_size(16);
        QCOMPARE(get_settings_manager().get_theme_mode(), ThemeMode::DARK);
        QCOMPARE(get_settings_manager().get_font_size(), 16);
        QCOMPARE(themes.count(), 0);
        QCOMPARE(sizes.count(), 0);
    }

    void set_theme_stores_applies_and_announces() {
        auto manager = applied(ThemeMode::SYSTEM, 16);
        QSignalSpy themes(manager.get(), &ThemeManager::theme_changed);
        manager->set_theme(ThemeMode::LIGHT);
        QCOMPARE(get_settings_manager().get_theme_mode(), ThemeMode::LIGHT);
        QCOMPARE(themes.count(), 1);
        QCOMPARE(themes.first().first().value<ThemeMode>(), ThemeMode::LIGHT);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(245, 245, 245));
        QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Text), QColor(160, 160, 160));
        QVERIFY(qApp->styleSheet().contains("#3498db"));
    }

    void previews_apply_without_storing() {
        auto manager = applied(ThemeMode::LIGHT, 16);
        QSignalSpy sizes(manager.get(), &ThemeManager::font_size_changed);
        // apply_theme and apply_font_size change the running application and leave the stored
        // light and 16 alone, so a preview can be dropped without touching the settings.
        manager->apply_theme(ThemeMode::DARK);
        manager->apply_font_size(24);
        QCOMPARE(get_settings_manager().get_theme_mode(), ThemeMode::LIGHT);
        QCOMPARE(get_settings_manager().get_font_size(), 16);
        QCOMPARE(QApplication::font().pointSize(), 24);
        QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Text), QColor(127, 127, 127));
        // Widgets follow the previewed size; saving it changes nothing more.
        QCOMPARE(sizes.count(), 1);
        // The preview already made 24 the current size and sent the signal, so this call only has
        // the storing left to do and the count stays at 1.
        manager->set_font_size(24);
        QCOMPARE(get_settings_manager().get_font_size(), 24);
        QCOMPARE(sizes.count(), 1);
    }

    void font_size_rescales_the_style_sheet() {
        auto manager = applied(ThemeMode::DARK, 16);
        QVERIFY(qApp->styleSheet().contains("padding: 6px; min-height: 20px;"));
        QVERIFY(qApp->styleSheet().contains("padding: 8px 16px; min-height: 24px;"));
        QSignalSpy themes(manager.get(), &ThemeManager::theme_changed);
        // Going from 16 to 32 doubles the factor from 1.0 to 2.0: 6px and 20px become 12px and
        // 40px, and 8px 16px with 24px becomes 16px 32px with 48px. The sheet must be rebuilt with
        // the current dark colours, not those of a default theme.
        manager->apply_font_size(32);
        QVERIFY(qApp->styleSheet().contains("padding: 12px; min-height: 40px;"));
        QVERIFY(qApp->styleSheet().contains("padding: 16px 32px; min-height: 48px;"));
        QVERIFY(qApp->styleSheet().contains("#2d2d2d"));
        QCOMPARE(themes.count(), 0);
    }

    void system_theme_follows_the_platform_palette() {
        // The offscreen platform's palette is the style's light one.
        QVERIFY(QApplication::style()->standardPalette().color(QPalette::Window).lightness() >= 128);
        auto manager = applied(ThemeMode::DARK, 16);
        QSignalSpy themes(manager.get(), &ThemeManager::theme_changed);
        manager->set_theme(ThemeMode::SYSTEM);
        QCOMPARE(manager->get_theme(), ThemeMode::SYSTEM);
        // get_theme keeps the user's choice, SYSTEM, while get_effective_theme gives the scheme it
        // resolves to.
        QCOMPARE(manager->get_effective_theme(), ThemeMode::LIGHT);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(245, 245, 245));
        QVERIFY(qApp->styleSheet().contains("#3498db"));
        QCOMPARE(themes.count(), 1);

        // The platform's scheme is looked at again when it announces a
        // change (once for all the windows told), only in the System mode.
        const auto looks = [](const test::LogCapture& log) {
            return log.lines().filter(QStringLiteral("Applied system theme (light)")).size();
        };
        {
            test::LogCapture log;
            QEvent change(QEvent::ThemeChange);
            QApplication::sendEvent(qApp, &change);
            QApplication::sendEvent(qApp, &change);
            // The look may come after sendEvent has returned, hence the retrying comparison. The
            // further wait then gives a second look time to show up, which would mean the two
            // events had not been merged.
            QTRY_COMPARE(looks(log), 1);
            QTest::qWait(20);
            QCOMPARE(looks(log), 1);
            QCOMPARE(themes.count(), 1); // the same scheme: nothing to announce
        }
        manager->set_theme(ThemeMode::LIGHT);
        test::LogCapture log;
        QEvent change(QEvent::ThemeChange);
        QApplication::sendEvent(qApp, &change);
        // Nothing is expected to happen, so there is no condition to wait for; without this pause
        // a delayed look would slip past the check for 0.
        QTest::qWait(20);
        QCOMPARE(looks(log), 0);
        QCOMPARE(manager->get_effective_theme(), ThemeMode::LIGHT);
    }

    void scheme_for_platform_palettes_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<int>("expected");
        QTest::newRow("white") << QColor(Qt::white) << int(ThemeMode::LIGHT);
        QTest::newRow("light grey") << QColor(239, 239, 239) << int(ThemeMode::LIGHT);
        // Grey 128 is the boundary and still counts as light, the same limit the platform check
        // above uses.
        QTest::newRow("mid grey") << QColor(128, 128, 128) << int(ThemeMode::LIGHT);
        QTest::newRow("dark grey") << QColor(53, 53, 53) << int(ThemeMode::DARK);
        QTest::newRow("black") << QColor(Qt::black) << int(ThemeMode::DARK);
    }
    void scheme_for_platform_palettes() {
        QFETCH(QColor, window);
        QFETCH(int, expected);
        QPalette platform;
        platform.setColor(QPalette::Window, window);
        QCOMPARE(int(ThemeManager::scheme_for(platform)), expected);
    }

    // A bordered spin box has no arrows of the style's own: the sheet's
    // images must be there in both themes.
    void spin_box_arrows_are_drawn_in_both_themes() {
        for (ThemeMode mode : {ThemeMode::LIGHT, ThemeMode::DARK}) {
            const QString sheet = ThemeManager::style_sheet(mode, 1.0);
            // Captures resource paths such as :/theme/name from url(...) entries. A misspelt or
            // unregistered resource makes QPixmap null, which the style sheet itself would not
            // report as a failed test.
            static const QRegularExpression url(QStringLiteral("url\\((:/theme/[^)]+)\\)"));
            QStringList images;
            for (const QRegularExpressionMatch& match : url.globalMatch(sheet))
                images << match.captured(1);
            QCOMPARE(images.size(), 4);
            for (const QString& image : images)
                QVERIFY2(!QPixmap(image).isNull(), qPrintable(image));
            QVERIFY(sheet.contains(QStringLiteral("QSpinBox::up-arrow")));
            QVERIFY(sheet.contains(QStringLiteral("QSpinBox::down-arrow")));
        }
    }

    void dark_palette_roles() {
        const QPalette dark = ThemeManager::dark_palette();
        QCOMPARE(dark.color(QPalette::AlternateBase), QColor(30, 30, 30));
        QCOMPARE(dark.color(QPalette::ToolTipBase), QColor(45, 45, 45));
        QCOMPARE(dark.color(QPalette::ButtonText), QColor(220, 220, 220));
        QCOMPARE(dark.color(QPalette::HighlightedText), QColor(255, 255, 255));
        QCOMPARE(dark.color(QPalette::Link), QColor(90, 169, 240));
        // A colour set for the normal state does not have to hold for Disabled, so the same role
        // is read in both groups: 127 when disabled, 220 when active.
        QCOMPARE(dark.color(QPalette::Disabled, QPalette::WindowText), QColor(127, 127, 127));
        QCOMPARE(dark.color(QPalette::Active, QPalette::WindowText), QColor(220, 220, 220));
    }

    void start_up_applies_the_process_wide_manager() {
        get_settings_manager().set_font_size(12);
        get_settings_manager().set_theme_mode(ThemeMode::LIGHT);
        // Repeated calls must give the same object, as the free functions scale_factor() and
        // scaled() below take no manager. The settings are stored before this first use in the
        // test. With size 12 the factor is 0.75, and 10 * 0.75 = 7.5 rounds to the even 8.
        QCOMPARE(&get_theme_manager(), &get_theme_manager());
        MainWindowFactory::apply_accessibility_settings();
        QCOMPARE(QApplication::font().pointSize(), 12);
        QCOMPARE(scale_factor(), 0.75);
        QCOMPARE(scaled(10), 8);
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so its generated moc code has to be included
// below it; without that the program does not link.
QTEST_MAIN(TestThemeManager)
#include "test_theme_manager.moc"
