// Template renderer benchmark: renders per second of "Newsletter - Classic"
// with a full set of realistic token values, with escaping on (the default).
//   renderer_bench [RENDERS]   (default 20,000 per timed run)
#include "BenchArgs.h"
#include "BenchTimer.h"
#include "services/TemplateRenderer.h"
#include "services/UnsubscribeLink.h"
#include "templates/BuiltinTemplates.h"

#include <QCoreApplication>

#include <cstdio>

using namespace brevlon;

namespace {

// Measures template rendering alone, with the preparation of the data kept off the clock. The
// helper builds a map of token values for reader number i; main makes 100 such maps, one template
// source and one renderer, then reuses them throughout. A sample render must first report no
// missing tokens, or the program ends with status 1 before anything is timed. The timed loop
// cycles through the maps and adds up the output sizes, and both printed rates are derived from
// that one time.
QVariantMap newsletter_values(int i) {
    // The percent escapes look like arg() markers too, but arg() replaces only the lowest number
    // present. Here that is %1, below %3, %20 and %40, so link.arg(7) yields reader7%40example.org
    // and leaves the escapes alone. A second arg() on the result would damage them.
    const QString link = QStringLiteral("mailto:unsubscribe@helpinghands.example?subject=Unsubscribe%20Request&body="
                                        "Email%3A%20reader%1%40example.org");
    // Some values hold &, angle brackets or quotes, so the escaping has characters to replace;
    // plain words alone would time an easier case.
    return {
        {QStringLiteral("first_name"), QStringLiteral("Amara")},
        {QStringLiteral("last_name"), QStringLiteral("Okafor")},
        {QStringLiteral("name"), QStringLiteral("Amara Okafor")},
        {QStringLiteral("email"), QStringLiteral("reader%1@example.org").arg(i)},
        {QStringLiteral("organization_name"), QStringLiteral("Helping Hands Food Bank & Pantry")},
        {QStringLiteral("organization_address"), QStringLiteral("42 Harbour Road\nRiverside, CA 90210")},
        {QStringLiteral("unsubscribe_url"), link.arg(i)},
        {QStringLiteral("preferences_url"), link.arg(i)},
        {QStringLiteral("unsubscribe_links"), UnsubscribeLink::links_html(link.arg(i))},
        {QStringLiteral("month"), QStringLiteral("December")},
        {QStringLiteral("year"), QStringLiteral("2025")},
        {QStringLiteral("newsletter_tagline"), QStringLiteral("Making a difference together")},
        {QStringLiteral("intro_paragraph"),
         QStringLiteral("This month our volunteers packed more than 12,000 meals for families across the county. "
                        "Thank you for being part of a community that shows up for its neighbours, week after week, "
                        "in every season.")},
        {QStringLiteral("featured_title"), QStringLiteral("Community Spotlight: The Winter Coat Drive")},
        {QStringLiteral("featured_content"),
         QStringLiteral("When temperatures dropped early this year, local schools asked for help. Within two weeks "
                        "you donated 860 coats, 400 pairs of gloves and enough boots to outfit three elementary "
                        "schools. Read how a single message from a teacher grew into our largest drive yet.")},
        {QStringLiteral("featured_link"), QStringLiteral("https://helpinghands.example/news/winter-coat-drive")},
        {QStringLiteral("article1_title"), QStringLiteral("Expanded programs for youth development")},
        {QStringLiteral("article1_excerpt"),
         QStringLiteral("Our after-school kitchen now runs five days a week, teaching teens to cook healthy meals "
                        "on a budget.")},
        {QStringLiteral("article2_title"), QStringLiteral("Volunteer <Orientation> on \"Saturday\"")},
        {QStringLiteral("article2_excerpt"),
         QStringLiteral("New to Helping Hands? Join us for coffee, a tour of the warehouse and a short safety "
                        "briefing. Families welcome & kids over 12 can volunteer with a parent.")},
        {QStringLiteral("button_url"), QStringLiteral("https://helpinghands.example/donate?utm_source=newsletter")},
        {QStringLiteral("button_text"), QStringLiteral("Support Our Work")},
    };
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (const auto stop = bench::check_args(app.arguments(), "usage: renderer_bench [RENDERS]   (default 20000)\n"))
        return *stop;
    const int renders = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const QVariantMap tmpl = get_template_by_name(QStringLiteral("Newsletter - Classic")).value();
    const TemplateRenderer renderer;

    // Distinct maps per recipient, built outside the timed loop.
    QList<QVariantMap> values;
    for (int i = 0; i < 100; ++i)
        values << newsletter_values(i);
    // Built once and shared by all renders, so the cost of making the source from the template map
    // is not part of the time per render.
    const TemplateSource source(tmpl);

    qsizetype checksum = 0;
    // This untimed render proves that the map fills the template, and it also supplies the
    // rendered size printed at the end.
    const RenderResult sample = renderer.render(source, values.first());
    if (!sample.is_complete()) {
        std::fprintf(stderr, "missing tokens: %s\n", qPrintable(sample.missing_tokens.join(QStringLiteral(", "))));
        return 1;
    }
    // The index i % 100 must stay below the number of maps built above. Adding the sizes to the
    // checksum, which is printed later, makes the result of the renders count, so the calls cannot
    // be dropped as unused work.
    const double ms = bench::time_ms([&] {
        for (int i = 0; i < renders; ++i)
            checksum += renderer.render(source, values.at(i % 100)).html_body.size();
    });
    std::printf("template: Newsletter - Classic (%lld characters, %lld rendered)\n",
                static_cast<long long>(source.html_body.size()), static_cast<long long>(sample.html_body.size()));
    // With 20,000 renders in 500 ms, the first figure is 20,000 / 0.5 = 40,000 renders per second
    // and the second is 500 * 1000 / 20,000 = 25 us.
    std::printf("%d renders in %.1f ms (median of 5): %.0f renders/s, %.2f us per render\n", renders, ms,
                renders / (ms / 1000.0), ms * 1000.0 / renders);
    std::printf("(checksum %lld)\n", static_cast<long long>(checksum));
    return 0;
}
