// Every visible text of the main window's pages reads at 4.5:1 against what
// is behind it, in the light and the dark theme: titles, hints, counts, and
// the analytics figures greyed while no provider is configured.
#include "support/CampaignSeed.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/LabelContrast.h"
#include "ui/MainWindow.h"
#include "ui/NavigationPanel.h"
#include "ui/theme/ThemeManager.h"

#include <QStackedWidget>
#include <QTest>

using namespace brevlon;

class TestMainWindowContrast : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    std::unique_ptr<MainWindow> window_;

    // "page: label" for every unreadable label of every page.
    QStringList unreadable_on_pages() {
        QStringList found;
        for (int view = 0; view < window_->views()->count(); ++view) {
            window_->_switch_view(view);
            QCoreApplication::processEvents();
            for (const QString& label : label_contrast::unreadable_labels(window_->views()->currentWidget(), true))
                found << QStringLiteral("page %1: %2").arg(view).arg(label);
        }
        found << label_contrast::unreadable_labels(window_->navigation());
        return found;
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
    }
    void cleanup() {
        window_.reset();
        db_.reset();
        get_theme_manager().apply_theme(ThemeMode::LIGHT);
    }

    void page_texts_read_in_each_theme_data() {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(ThemeMode::LIGHT);
        QTest::newRow("dark") << int(ThemeMode::DARK);
    }
    void page_texts_read_in_each_theme() {
        QFETCH(int, theme);
        // Rows in the lists, so that counts and tables show.
        test::CampaignSeed seed(db_->session());
        seed.subscriber(QStringLiteral("a@example.org"));
        seed.campaign();
        db_->session().commit();

        get_theme_manager().apply_theme(static_cast<ThemeMode>(theme));
        window_ = std::make_unique<MainWindow>();
        window_->resize(1280, 800);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QStringList unreadable = unreadable_on_pages();
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));

        // The other theme, switched while the window is open.
        get_theme_manager().apply_theme(theme == int(ThemeMode::DARK) ? ThemeMode::LIGHT : ThemeMode::DARK);
        unreadable = unreadable_on_pages();
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestMainWindowContrast)
#include "test_main_window_contrast.moc"
