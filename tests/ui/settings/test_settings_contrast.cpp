// Every text of the settings page reads at 4.5:1 against what is behind it,
// in the light and the dark theme, worked out from the palettes and style
// sheets the widgets end up with.
#include "ui/LabelContrast.h"
#include "ui/settings/SettingsViewHarness.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QTabWidget>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

class TestSettingsContrast : public QObject, ViewFixture {
    Q_OBJECT

    // "object name or text: ratio" for every label below 4.5:1.
    QStringList unreadable_labels() {
        QStringList found;
        auto* tabs = view->findChild<QTabWidget*>(QStringLiteral("settings_tabs"));
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            found << label_contrast::unreadable_labels(view.get());
        }
        found.removeDuplicates();
        return found;
    }

  private slots:
    void initTestCase() { TestSettings::install(); }
    void init() {
        TestSettings::clear();
        machine = Machine();
    }
    void cleanup() {
        close_view();
        get_theme_manager().apply_theme(ThemeMode::LIGHT);
    }

    void tones_read_on_both_themes() {
        for (bool dark : {false, true}) {
            const QPalette palette = dark ? ThemeManager::dark_palette() : ThemeManager::light_palette();
            for (TextTone tone :
                 {TextTone::SUCCESS, TextTone::WARNING, TextTone::ERROR, TextTone::INFO, TextTone::MUTED}) {
                for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
                    QVERIFY(contrast_ratio(text_tone_colour(tone, dark), palette.color(role)) >= 4.5);
            }
            QVERIFY(contrast_ratio(palette.color(QPalette::Link), palette.color(QPalette::Window)) >= 4.5);
        }
        QCOMPARE(contrast_ratio(Qt::black, Qt::white), 21.0);
    }

    void page_texts_read_in_each_theme_data() {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(ThemeMode::LIGHT);
        QTest::newRow("dark") << int(ThemeMode::DARK);
    }

    void page_texts_read_in_each_theme() {
        QFETCH(int, theme);
        get_theme_manager().apply_theme(static_cast<ThemeMode>(theme));
        Page page = open_view();
        // Status lines in every tone, and the mailbox section shown.
        page.edit("api_key_edit")->setText(QStringLiteral("not-a-key"));
        page.check("inbox_scanning_check")->setChecked(true);
        page.click_card("imap_credential_cards", "separate_creds");
        view->resize(1100, 900);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const QStringList unreadable = unreadable_labels();
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("\n"))));

        // A theme changed while the page is open recolours it.
        get_theme_manager().apply_theme(theme == int(ThemeMode::DARK) ? ThemeMode::LIGHT : ThemeMode::DARK);
        const QStringList after_switch = unreadable_labels();
        QVERIFY2(after_switch.isEmpty(), qPrintable(after_switch.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestSettingsContrast)
#include "test_settings_contrast.moc"
