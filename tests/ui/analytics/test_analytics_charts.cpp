/*
 * Checks the analytics charts and heatmaps through what they report after drawing: colours, value
 * texts, percentages, ticks, legends and titles. The general bar, pie and line widgets take data
 * first and draw on plot(), whereas the specialised charts are expected to draw as soon as their
 * data is set. Expected colours come from ChartPalette or are spelled out where an outcome or line
 * has a fixed one. The theme manager is shared by all tests, so the light theme is restored after
 * each of them.
 */
#include "analytics/ChartPalette.h"
#include "support/TestSettings.h"
#include "ui/analytics/BarChartWidget.h"
#include "ui/analytics/CampaignComparisonChart.h"
#include "ui/analytics/ClickRateHeatmap.h"
#include "ui/analytics/DeliveryBreakdownChart.h"
#include "ui/analytics/EngagementHeatmap.h"
#include "ui/analytics/OpenRateHeatmap.h"
#include "ui/analytics/PieChartWidget.h"
#include "ui/analytics/SendVolumeHeatmap.h"
#include "ui/analytics/TrendLineChart.h"
#include "ui/theme/ThemeManager.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTest>

#include <cmath>
#include <memory>

using namespace brevlon;

namespace {

// Turns names into QColor values so that comparisons do not depend on how the hex digits are
// written.
QList<QColor> colours(const QStringList& names) {
    QList<QColor> out;
    for (const QString& name : names)
        out << QColor(name);
    return out;
}

// Lists the palette entries from first up to, but not including, first + count: palette(1, 2)
// gives entries 1 and 2.
QStringList palette(int first, int count) {
    QStringList out;
    for (int i = first; i < first + count; ++i)
        out << ChartPalette::at(i);
    return out;
}

// Keeps the drawing order, so an index here is the position of the series. A series of another
// type would appear as a null pointer. The chart owns the series, so fetch the list again after
// anything that redraws.
QList<QLineSeries*> lines(const LineChartWidget& chart) {
    QList<QLineSeries*> out;
    for (QAbstractSeries* series : chart.chart()->series())
        out << qobject_cast<QLineSeries*>(series);
    return out;
}

} // namespace

// The chart and heatmap widgets' data operations: pairing, colours, texts
// and the defaults of the specialised forms.
class TestAnalyticsCharts : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    // Runs after every test and every data row, even a failed one. A check that fails under the
    // dark theme leaves its function at once, and this keeps that theme from reaching the next
    // test.
    void cleanup() { get_theme_manager().apply_theme(ThemeMode::LIGHT); }

    // Bars and pie pair labels and values alike.
    void pairs_by_position_with_colours_data() {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("values");
        // "given" holds the colours passed to set_data(), "drawn" the ones expected on screen. The
        // length of "drawn" is also the expected number of pairs.
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("drawn");
        // The shorter list decides: three labels and two values make two pairs, and "c" is
        // dropped.
        QTest::newRow("fewer values than labels")
            << QStringList{"a", "b", "c"} << QList<double>{1, 2} << QStringList{} << palette(0, 2);
        QTest::newRow("fewer labels than values")
            << QStringList{"a"} << QList<double>{1, 2, 3} << QStringList{} << palette(0, 1);
        // The palette is indexed by the item's position, not by how many colours were missing.
        // Item 0 takes the given colour, so items 1 and 2 take entries 1 and 2, and entry 0 goes
        // unused.
        QTest::newRow("short colour list: the palette fills in")
            << QStringList{"a", "b", "c"} << QList<double>{1, 2, 3} << QStringList{"#111111"}
            << (QStringList{"#111111"} + palette(1, 2));
        // The palette has eight colours, so the ninth item is back at the first. That colour is
        // written out so that the expectation does not itself rely on ChartPalette::at() wrapping
        // round.
        QTest::newRow("nine items: the palette starts again")
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"} << QList<double>(9, 1.0) << QStringList{}
            << (palette(0, 8) << QStringLiteral("#2196F3"));
        // Pairs are kept by position; storing them by label would merge the two into one.
        QTest::newRow("repeated labels stay apart")
            << QStringList{"x", "x"} << QList<double>{4, 5} << QStringList{} << palette(0, 2);
    }
    void pairs_by_position_with_colours() {
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, values);
        QFETCH(QStringList, given);
        QFETCH(QStringList, drawn);
        BarChartWidget bars;
        bars.set_data(labels, values, given);
        bars.plot();
        QCOMPARE(bars.data().size(), drawn.size());
        QCOMPARE(bars.bar_colours(), colours(drawn));
        QCOMPARE(bars.value_texts().size(), drawn.size());
        PieChartWidget pie;
        pie.set_data(labels, values, given);
        pie.plot();
        QCOMPARE(pie.data().size(), drawn.size());
        QCOMPARE(pie.slice_colours(), colours(drawn));
    }

    void bar_value_text_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The half separates two rounding rules: rounding half to even would give 1,234.
        QTest::newRow("rounded, with a separator") << 1234.5 << "1,235";
        QTest::newRow("millions") << 1234567.0 << "1,234,567";
        QTest::newRow("no decimals") << 999.4 << "999";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -1500.0 << "-1,500";
        // A value that is not a number gets an empty text, not "nan" above the bar.
        QTest::newRow("not a number") << std::nan("") << "";
    }
    void bar_value_text() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(BarChartWidget::value_text(value), text);
    }

    void bars_show_values_only_when_asked_and_survive_no_data() {
        BarChartWidget bars;
        bars.plot(); // nothing to draw
        QVERIFY(bars.chart()->series().isEmpty());
        bars.set_data({"Spring", "Summer"}, {1200, 0});
        BarChartWidget::PlotOptions options;
        options.horizontal = true;
        options.show_values = false;
        bars.plot(options);
        QVERIFY(bars.value_texts().isEmpty());
        // Grabbing renders the widget, so the painting code runs for horizontal bars as well.
        QVERIFY(!bars.grab().isNull());
        // Options apply to one plot() call only: without them the values are shown again. The zero
        // bar still gets its "0".
        bars.plot();
        QCOMPARE(bars.value_texts(), (QStringList{"1,200", "0"}));
        // Clearing takes effect at once, without another plot().
        bars.clear_data();
        QVERIFY(bars.chart()->series().isEmpty());
        QVERIFY(bars.value_texts().isEmpty());
    }

    void pie_percentages_never_divide_by_zero_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QStringList>("percentages");
        QTest::newRow("shares") << QList<double>{1, 1, 2} << QStringList{"25.0%", "25.0%", "50.0%"};
        // The total is 3, giving 33.3% and 66.7%. A zero value keeps its slice as long as the
        // total is above zero.
        QTest::newRow("one decimal") << QList<double>{1, 2, 0} << QStringList{"33.3%", "66.7%", "0.0%"};
        // With a total of zero there is no share to work out, so no slices are made at all.
        QTest::newRow("all zero: no pie") << QList<double>{0, 0, 0} << QStringList{};
        // The -5 is raised to 0 before summing, so the total is 5 and the second slice is 5/5.
        // Summing the raw values would give 0 and leave nothing to divide by.
        QTest::newRow("negative counts as nothing") << QList<double>{-5, 5, 0} << QStringList{"0.0%", "100.0%", "0.0%"};
        QTest::newRow("empty") << QList<double>{} << QStringList{};
    }
    void pie_percentages_never_divide_by_zero() {
        QFETCH(QList<double>, values);
        QFETCH(QStringList, percentages);
        PieChartWidget pie;
        pie.resize(400, 400);
        pie.set_data({"a", "b", "c"}, values);
        pie.plot();
        QStringList shown;
        for (const auto& slice : pie.slices())
            shown << slice.second;
        QCOMPARE(shown, percentages);
        QVERIFY(!pie.grab().isNull());
    }

    void pie_pulls_out_the_chosen_slice_and_names_slices_in_the_legend() {
        PieChartWidget pie;
        pie.set_data({"Opened", "Not opened"}, {30, 70});
        PieChartWidget::PlotOptions options;
        // The index counts from zero, so this pulls out "Not opened".
        options.explode_index = 1;
        pie.plot(options);
        QCOMPARE(pie.exploded_slice(), 1);
        QVERIFY(pie.chart()->legend()->isVisible());
        QStringList legend;
        for (QLegendMarker* marker : pie.chart()->legend()->markers())
            legend << marker->label();
        QCOMPARE(legend, (QStringList{"Opened (30.0%)", "Not opened (70.0%)"}));
        // The same options object is reused, so settings made earlier in the test carry over to
        // each later plot.
        options.show_percentages = false;
        pie.plot(options);
        QCOMPARE(pie.chart()->legend()->markers().first()->label(), QStringLiteral("Opened"));
        // There are only two slices, so index 5 matches none. The chart then reports -1 and pulls
        // nothing out.
        options.explode_index = 5;
        options.show_legend = false;
        pie.plot(options);
        QCOMPARE(pie.exploded_slice(), -1);
        QVERIFY(!pie.chart()->legend()->isVisible());
    }

    void delivery_breakdown_keeps_order_and_outcome_colours() {
        DeliveryBreakdownChart breakdown;
        PieChartWidget* pie = &breakdown;
        // The total is 10, so the shares are 60, 20 and 20 percent. Outcomes with a count of zero
        // are left out, unlike in a plain pie. Those that remain keep their own colours: "Dropped"
        // stays orange even though it is now the second slice.
        breakdown.set_delivery_data(6, 0, 2, 0, 2);
        QCOMPARE(pie->slices(), (QList<QPair<QString, QString>>{
                                    {"Delivered", "60.0%"}, {"Dropped", "20.0%"}, {"Spam Reports", "20.0%"}}));
        QCOMPARE(pie->slice_colours(), colours({"#4CAF50", "#FF9800", "#9C27B0"}));
        QCOMPARE(breakdown.title(), QStringLiteral("Delivery Breakdown"));
    }

    void line_ticks_every_step_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("few: every label") << 3 << QList<int>{0, 1, 2};
        // The expected positions fit a step of a tenth of the count, rounded down and at least
        // one: 3 labels give 1, 25 give 2 and 100 give 10. The last label gets a tick only if the
        // step lands on it, so with 100 labels the ticks end at 90.
        QTest::newRow("25: every second") << 25 << QList<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24};
        QTest::newRow("100: every tenth") << 100 << QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
        QTest::newRow("none") << 0 << QList<int>{};
    }
    void line_ticks_every_step() {
        QFETCH(int, count);
        QFETCH(QList<int>, positions);
        QStringList labels;
        for (int i = 0; i < count; ++i)
            labels << QStringLiteral("d%1").arg(i);
        QList<int> got;
        for (const auto& [position, label] : LineChartWidget::ticks_for(labels)) {
            // Each label carries its own index, so a tick paired with its neighbour's label would
            // show up here.
            QCOMPARE(label, labels.at(position));
            got << position;
        }
        QCOMPARE(got, positions);
    }

    void line_series_colours_markers_and_legend() {
        LineChartWidget chart;
        chart.plot();
        QVERIFY(!chart.chart()->legend()->isVisible()); // no series, no legend
        chart.add_series(QStringLiteral("Own"), {1, 2, 3}, {"a", "b", "c"}, QStringLiteral("#123456"));
        // This series has neither labels nor a colour. Its colour follows its position among the
        // series, so it takes palette entry 1 although it is the first to need the palette.
        chart.add_series(QStringLiteral("Second"), QList<double>(120, 1.0));
        chart.add_series(QStringLiteral("Third"), {4, 5}, {"x", "y"});
        chart.plot();
        const QList<QLineSeries*> drawn = lines(chart);
        QCOMPARE(drawn.size(), 3);
        QCOMPARE(drawn.at(0)->color(), QColor(QStringLiteral("#123456")));
        QCOMPARE(drawn.at(1)->color(), QColor(ChartPalette::at(1)));
        QCOMPARE(drawn.at(2)->color(), QColor(ChartPalette::at(2)));
        QCOMPARE(drawn.at(1)->count(), 120);
        QVERIFY(drawn.at(1)->markerSize() < drawn.at(0)->markerSize()); // long series get small markers
        QVERIFY(drawn.at(0)->pointsVisible());
        QVERIFY(chart.chart()->legend()->isVisible());
        // The last labelled series decides the ticks.
        QCOMPARE(chart.ticks(), (QList<QPair<int, QString>>{{0, "x"}, {1, "y"}}));

        LineChartWidget::PlotOptions bare;
        bare.show_markers = false;
        bare.show_legend = false;
        chart.plot(bare);
        QVERIFY(!lines(chart).at(0)->pointsVisible());
        QVERIFY(!chart.chart()->legend()->isVisible());
        // Both the stored series and the drawn ones go at once, without another plot().
        chart.clear_series();
        QVERIFY(chart.series().isEmpty());
        QVERIFY(chart.chart()->series().isEmpty());
    }

    void trend_replaces_its_lines() {
        TrendLineChart trend;
        const QStringList dates{"2026-01-01", "2026-01-02"};
        trend.set_open_rate_trend(dates, {10, 20}, {1, 2});
        QList<QLineSeries*> drawn = lines(trend);
        QCOMPARE(drawn.size(), 2);
        QCOMPARE(drawn.at(0)->name(), QStringLiteral("Open Rate"));
        QCOMPARE(drawn.at(0)->color(), QColor(QStringLiteral("#2196F3")));
        QCOMPARE(drawn.at(1)->name(), QStringLiteral("Click Rate"));
        QCOMPARE(drawn.at(1)->color(), QColor(QStringLiteral("#4CAF50")));
        // A second call replaces the earlier lines instead of adding to them. Leaving out the
        // click rates leaves a single line.
        trend.set_open_rate_trend(dates, {30, 40});
        // The earlier pointers belong to lines that have been replaced, so the list is read again
        // before use.
        drawn = lines(trend);
        QCOMPARE(drawn.size(), 1);
        QCOMPARE(drawn.at(0)->at(1).y(), 40.0);
        QCOMPARE(trend.series().size(), 1);
    }

    void comparison_titles_by_metric() {
        CampaignComparisonChart comparison;
        comparison.set_campaign_comparison({"Spring", "Summer", "Autumn"}, {12.5, 30, 7});
        QCOMPARE(comparison.title(), QStringLiteral("Campaign Comparison: Value"));
        QCOMPARE(comparison.bar_colours(), colours(palette(0, 3)));
        // 12.5 becomes "13", by the same rounding as in the bar value texts.
        QCOMPARE(comparison.value_texts(), (QStringList{"13", "30", "7"}));
        comparison.set_campaign_comparison({"Spring"}, {40}, QStringLiteral("Open Rate"));
        QCOMPARE(comparison.title(), QStringLiteral("Campaign Comparison: Open Rate"));
        QCOMPARE(comparison.data().size(), 1);
    }

    // The theme repaints the background; the data's own colours stay.
    void charts_follow_the_theme_and_keep_their_colours() {
        CampaignComparisonChart bars;
        bars.set_campaign_comparison({"a", "b"}, {1, 2});
        DeliveryBreakdownChart pie;
        pie.set_delivery_data(3, 1);
        // Both charts are already drawn at this point, so the checks below show that a live chart
        // reacts to the switch without being given its data again.
        get_theme_manager().apply_theme(ThemeMode::DARK);
        QVERIFY(bars.chart()->backgroundBrush().color() != QColor(Qt::white));
        QCOMPARE(bars.bar_colours(), colours(palette(0, 2)));
        QCOMPARE(pie.slice_colours(), colours({"#4CAF50", "#F44336"}));
        QCOMPARE(bars.value_texts(), (QStringList{"1", "2"}));
        get_theme_manager().apply_theme(ThemeMode::LIGHT);
        QCOMPARE(bars.chart()->backgroundBrush().color(), QColor(Qt::white));
    }

    void heatmap_defaults_data() {
        // A number stands for the widget class, because a data row holds values and not types. The
        // switch in the test maps it back, with 0 falling to the default case.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value_label");
        QTest::addColumn<QString>("scale");
        QTest::newRow("engagement") << 0 << "Engagement Heatmap"
                                    << "Engagement"
                                    << "YlOrRd";
        QTest::newRow("open rate") << 1 << "Open Rate by Day & Hour"
                                   << "Open Rate (%)"
                                   << "RdYlGn";
        QTest::newRow("click rate") << 2 << "Click Rate by Day & Hour"
                                    << "Click Rate (%)"
                                    << "PuBu";
        QTest::newRow("send volume") << 3 << "Send Volume by Day & Hour"
                                     << "Emails Sent"
                                     << "Blues";
    }
    void heatmap_defaults() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, value_label);
        QFETCH(QString, scale);
        std::unique_ptr<EngagementHeatmap> heatmap;
        switch (kind) {
        case 1:
            heatmap = std::make_unique<OpenRateHeatmap>();
            break;
        case 2:
            heatmap = std::make_unique<ClickRateHeatmap>();
            break;
        case 3:
            heatmap = std::make_unique<SendVolumeHeatmap>();
            break;
        default:
            heatmap = std::make_unique<EngagementHeatmap>();
        }
        // Title, value label and scale are read before any plot, so they must be set during
        // construction.
        QCOMPARE(heatmap->title(), title);
        QCOMPARE(heatmap->value_label(), value_label);
        QCOMPARE(heatmap->scale().name(), scale);
        // Still theirs after a plot; a set title waits for the next plot.
        heatmap->plot();
        QCOMPARE(heatmap->scale().name(), scale);
        heatmap->set_title(QStringLiteral("Mine"));
        QCOMPARE(heatmap->title(), title);
        heatmap->plot();
        QCOMPARE(heatmap->title(), QStringLiteral("Mine"));
    }

    void heatmap_value_text_is_white_only_above_the_threshold() {
        SendVolumeHeatmap heatmap;
        heatmap.resize(720, 260);
        heatmap.plot();
        // With no data the largest value is zero, so no cell can be above a share of it and the
        // text stays black.
        QCOMPARE(heatmap.cell_text_colour(0, 0), QColor(Qt::black)); // all zero
        HeatmapData data;
        // Cells are measured against the largest value, here 10, giving shares of 1.0, 0.6 and 0.5
        // against a default threshold of one half.
        data.set_value(0, 0, 10);
        data.set_value(0, 1, 6);
        data.set_value(0, 2, 5);
        heatmap.set_data(data);
        heatmap.plot(true);
        QCOMPARE(heatmap.cell_text_colour(0, 0), QColor(Qt::white));
        QCOMPARE(heatmap.cell_text_colour(0, 1), QColor(Qt::white));
        QCOMPARE(heatmap.cell_text_colour(0, 2), QColor(Qt::black)); // exactly half is not above it
        QCOMPARE(heatmap.cell_text(0, 1), QStringLiteral("6"));
        // The arguments turn off the cell values and the colour bar and raise the threshold to
        // 0.7. The cell holding 6 has a share of 0.6, so its colour changes from white to black,
        // and it is still reported although no text is drawn.
        heatmap.plot(false, false, 0.7);
        QVERIFY(heatmap.cell_text(0, 1).isEmpty());
        QCOMPARE(heatmap.cell_text_colour(0, 1), QColor(Qt::black));
        QVERIFY(!heatmap.shows_colour_bar());
        QVERIFY(!heatmap.grab().isNull());
    }
};

// Widgets need a full QApplication, which this macro creates; the variant without a GUI would not
// do.
QTEST_MAIN(TestAnalyticsCharts)
#include "test_analytics_charts.moc"
