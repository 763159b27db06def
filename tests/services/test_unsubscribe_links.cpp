/*
 * Checks how a mail gets its unsubscribe link. UnsubscribeSettings reads the stored settings,
 * UnsubscribeLinkChooser turns them into a mailto link, a web link, the provider's own tag or no
 * link, and SendTimeTokens places the result among the values that fill the mail's tokens. The
 * List-Unsubscribe headers are checked both on their own and as part of the chosen link. Several
 * tests feed in line breaks, which must not reach a header or a subject. Only the last test stores
 * settings, and it clears them before and after.
 */
#include "models/UnsubscribeToken.h"
#include "services/SettingsManager.h"
#include "services/TokenSyntax.h"
#include "services/UnsubscribeHeaderService.h"
#include "services/UnsubscribeLink.h"
#include "services/UnsubscribeLinkChooser.h"
#include "services/UnsubscribeSettings.h"
#include "services/sending/SendTimeTokens.h"
#include "support/LogCapture.h"
#include "support/TestSettings.h"

#include <QtTest>

#include <stdexcept>

using namespace brevlon;

// Test table columns need a type known to Qt's meta-type system, and choice_data has a column of
// this enum. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(UnsubscribeLink::Kind)

namespace {

// Longer than the eight characters that may appear in the log, so the log test can tell the prefix
// from more of the token. It has no character that needs percent encoding, so it appears unchanged
// in the expected links.
const QString TOKEN = QStringLiteral("AbCdEfGh_rest-of-the-secret-token-value-12345");

// Looks for CR and LF separately, because either one alone may be read as the end of a header
// line.
bool has_line_break(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

class TestUnsubscribeLinks : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this once before the first test, so the test settings are in place before a
    // SettingsManager is created.
    void initTestCase() { test::TestSettings::install(); }

    void header_values_data();
    void header_values();
    void headers_cannot_inject_lines();
    void headers_log_only_token_prefix();

    void mailto_url_data();
    void mailto_url();
    void links_block_and_tokens();

    void choice_data();
    void choice();
    void tracking_asked_once_per_chooser();
    void footer_link_added_where_the_body_has_none_data();
    void footer_link_added_where_the_body_has_none();
    void tracking_query_failure_counts_as_disabled();
    void tracking_on_puts_the_provider_tag_in_the_footer();

    void send_time_names_data();
    void send_time_names();
    void send_time_dates_and_organisation();
    void send_time_values_are_single_line();
    void settings_chain();
};

// The bases end in one and in two slashes and must both lose them, or the links would have extra
// slashes before the unsubscribe path.
void TestUnsubscribeLinks::header_values_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("mailbox");
    QTest::addColumn<QString>("expected");

    QTest::newRow("web link only") << "https://org.example/"
                                   << ""
                                   << "<https://org.example/unsubscribe/" + TOKEN + ">";
    // With a mailbox, the mailto entry comes before the web link. Each has its own angle brackets,
    // and a comma separates them.
    QTest::newRow("mailbox first") << "https://org.example//"
                                   << "unsub@org.example"
                                   << "<mailto:unsub@org.example?subject=Unsubscribe&body=Token:" + TOKEN +
                                          ">, <https://org.example/unsubscribe/" + TOKEN + ">";
}

// The same headers can be had as a struct, as a map and from a token record, and all three have to
// agree. The last check ties the service to UnsubscribeToken, which gets the base with its slashes
// and must still build the same link, so a change to the path has to be made for both.
void TestUnsubscribeLinks::header_values() {
    QFETCH(QString, base);
    QFETCH(QString, mailbox);
    QFETCH(QString, expected);
    const UnsubscribeHeaderService service = create_unsubscribe_header_service(base, mailbox);
    QCOMPARE(service.base_url(), QStringLiteral("https://org.example"));
    QCOMPARE(service.unsubscribe_email(), mailbox);

    const UnsubscribeHeaders headers = service.generate_headers(TOKEN);
    QCOMPARE(headers.list_unsubscribe, expected);
    QCOMPARE(headers.list_unsubscribe_post, QStringLiteral("List-Unsubscribe=One-Click"));
    const QMap<QString, QString> dict = service.generate_headers_dict(TOKEN);
    // QMap returns its keys in sorted order, so the list can be compared directly.
    QCOMPARE(dict.keys(), (QStringList{"List-Unsubscribe", "List-Unsubscribe-Post"}));
    QCOMPARE(dict.value(QStringLiteral("List-Unsubscribe")), expected);

    UnsubscribeToken record(1, 2);
    record.set_token(TOKEN);
    QCOMPARE(service.generate_headers_dict(record), dict);
    QCOMPARE(service.unsubscribe_url(TOKEN), record.get_unsubscribe_url(base));
}

// Puts line breaks into the base, the mailbox and the token, since all three end up in header
// text.
void TestUnsubscribeLinks::headers_cannot_inject_lines() {
    const UnsubscribeHeaderService service(QStringLiteral("https://org.example\r\nX-Evil: 1/"),
                                           QStringLiteral(" unsub@org.example\r\nBcc: victim@example.com "));
    const UnsubscribeHeaders headers = service.generate_headers(QStringLiteral("tok\nen\r\nSubject: spam"));
    // A loop over a QMap visits its values, so this checks the header texts and not their names.
    for (const QString& value : headers.to_dict())
        QVERIFY2(!has_line_break(value), qPrintable(value));
    // Whitespace inside the mailbox is removed altogether, even the space after the colon. What
    // followed the line break is joined to the address and stays on its line.
    QCOMPARE(service.unsubscribe_email(), QStringLiteral("unsub@org.exampleBcc:victim@example.com"));
    // Angle brackets cannot be closed early from inside a value either.
    const UnsubscribeHeaders bracketed =
        UnsubscribeHeaderService(QStringLiteral("https://o.example"), QStringLiteral("a@b.example>, <https://evil"))
            .generate_headers(QStringLiteral("t"));
    // A mailto entry and a web entry need two pairs of brackets. The mailbox brings in one more of
    // each kind, so a count of three would mean that they had been passed through.
    QCOMPARE(bracketed.list_unsubscribe.count(u'<'), 2);
    QCOMPARE(bracketed.list_unsubscribe.count(u'>'), 2);
}

void TestUnsubscribeLinks::headers_log_only_token_prefix() {
    // Has to exist before the headers are generated in order to catch what is logged meanwhile.
    test::LogCapture logs;
    UnsubscribeHeaderService(QStringLiteral("https://org.example"), QStringLiteral("u@org.example"))
        .generate_headers(TOKEN);
    // The two checks together fix the length of the logged prefix: eight characters of the token
    // must appear, and nine must not.
    QVERIFY(logs.contains(TOKEN.left(8)));
    QVERIFY(!logs.contains(TOKEN.left(9)));
}

void TestUnsubscribeLinks::mailto_url_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoded_name");

    QTest::newRow("named") << "Ada Lovelace"
                           << "Ada%20Lovelace";
    // An empty name is written as N/A, so the Name line of the request is not left blank.
    QTest::newRow("no name") << ""
                             << "N/A";
    // The accented letter is encoded as its two UTF-8 bytes, %C3%A9. A raw ampersand would start a
    // new field of the mailto link, and some programs read a raw plus sign as a space.
    QTest::newRow("non-ASCII and reserved characters")
        << QString::fromUtf8("José & Ana+Co") << "Jos%C3%A9%20%26%20Ana%2BCo";
    // Here the line break is encoded and not removed. It stays inside the body of the request and
    // cannot end a line of the link itself.
    QTest::newRow("line break in name") << "Ada\r\nBcc: x"
                                        << "Ada%0D%0ABcc%3A%20x";
}

// The mailbox is passed with a line break at its end, which must be gone from the address part.
// The address in the request text has its @ encoded, while the one after mailto: keeps it.
void TestUnsubscribeLinks::mailto_url() {
    QFETCH(QString, name);
    QFETCH(QString, encoded_name);
    const QString url =
        UnsubscribeLink::mailto_url(QStringLiteral("unsub@org.example\n"), QStringLiteral("ada@example.org"), name);
    QCOMPARE(url, QStringLiteral("mailto:unsub@org.example?subject=Unsubscribe%20Request&body=Please%20remove%20the%20"
                                 "following%20email%20from%20your%20mailing%20list%3A%0A%0AEmail%3A%20ada%40example.org"
                                 "%0AName%3A%20") +
                      encoded_name + QStringLiteral("%0A%0AThank%20you."));
    // Decoding gives back the exact request text that the mailbox scan reads.
    const QString body = QUrl::fromPercentEncoding(url.section(QStringLiteral("&body="), 1).toUtf8());
    // When the wording of the request changes, the Email: and Name: labels have to stay at the
    // start of their own lines and in this order.
    QVERIFY(body.contains(QStringLiteral("\nEmail: ada@example.org\nName: ")));
}

// Checks the visible block first and then apply_to, which writes a link into an existing token
// map. Since there is one address for both purposes, unsubscribe_url and preferences_url receive
// the same one.
void TestUnsubscribeLinks::links_block_and_tokens() {
    const QString block = UnsubscribeLink::links_html(QStringLiteral("U"));
    QVERIFY(block.startsWith(QStringLiteral("<p style=\"font-size: 12px; color: #888888; margin: 0;\">")));
    QVERIFY(block.contains(
        QStringLiteral("<a href=\"U\" style=\"color: #888888; text-decoration: underline;\">Unsubscribe</a>")));
    // No preference page exists, so no link promises one.
    QVERIFY(!block.contains(QStringLiteral("Preferences")));
    QCOMPARE(block.count(QStringLiteral("<a ")), 1);

    UnsubscribeLink link;
    link.kind = UnsubscribeLink::Kind::MAILTO;
    link.url = QStringLiteral("mailto:u@o.example?subject=S&body=B");
    QMap<QString, QString> tokens{{QStringLiteral("first_name"), QStringLiteral("Ada")}};
    link.apply_to(tokens);
    QCOMPARE(tokens.value(QStringLiteral("unsubscribe_url")), link.url);
    QCOMPARE(tokens.value(QStringLiteral("preferences_url")), link.url);
    QCOMPARE(tokens.value(QStringLiteral("unsubscribe_links")), UnsubscribeLink::links_html(link.url));

    // Applies an empty link to the map that already holds one. The two address tokens have to be
    // removed, or the earlier link would stay in use, while first_name, which has nothing to do
    // with links, is kept. The block is still set, to a single space, so its token does not show
    // in the mail.
    UnsubscribeLink().apply_to(tokens);
    QCOMPARE(tokens.value(QStringLiteral("unsubscribe_links")), QStringLiteral(" "));
    QVERIFY(!tokens.contains(QStringLiteral("unsubscribe_url")));
    QVERIFY(!tokens.contains(QStringLiteral("preferences_url")));
    QCOMPARE(tokens.value(QStringLiteral("first_name")), QStringLiteral("Ada"));
}

// Each row sets up a situation and expects a kind of link, the start of its address and the number
// of times the tracking state is asked for. That question is asked once for the url method with
// SendGrid, and not at all in the other rows, where the answer could not change the choice.
void TestUnsubscribeLinks::choice_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("mailbox");
    QTest::addColumn<QString>("campaign_from");
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<bool>("header_service");
    QTest::addColumn<bool>("include_headers");
    QTest::addColumn<UnsubscribeLink::Kind>("kind");
    QTest::addColumn<QString>("url_start");
    QTest::addColumn<int>("tracking_asks");

    using K = UnsubscribeLink::Kind;
    const QString unsub = QStringLiteral("unsub@org.example");
    const QString from = QStringLiteral("news@org.example");
    // With no mailbox in the settings, the campaign's sender receives the requests. Tracking is on
    // but plays no part, because the method is mailto.
    QTest::newRow("mailto default falls back to campaign sender")
        << "mailto"
        << "sendgrid"
        << "" << from << true << false << true << K::MAILTO << "mailto:" + from + "?" << 0;
    QTest::newRow("mailto to the unsubscribe mailbox")
        << "mailto"
        << "smtp" << unsub << from << false << false << true << K::MAILTO << "mailto:" + unsub + "?" << 0;
    QTest::newRow("mailto ignores the header service")
        << "mailto"
        << "sendgrid" << unsub << from << false << true << true << K::MAILTO << "mailto:" + unsub + "?" << 0;
    // The provider tag depends on SendGrid, so with SMTP and no header service the url method
    // falls back to mail.
    QTest::newRow("url with smtp never asks and mails")
        << "url"
        << "smtp" << unsub << from << true << false << true << K::MAILTO << "mailto:" + unsub + "?" << 0;
    QTest::newRow("url with sendgrid tracking on")
        << "url"
        << "sendgrid" << unsub << from << true << false << true << K::PROVIDER << "[unsubscribe_url]" << 1;
    QTest::newRow("url with sendgrid tracking off mails")
        << "url"
        << "sendgrid" << unsub << from << false << false << true << K::MAILTO << "mailto:" + unsub + "?" << 1;
    // With tracking off the choice would fall back to mail, but there is neither a mailbox nor a
    // sender to write to, so the link stays empty.
    QTest::newRow("nothing known") << "url"
                                   << "sendgrid"
                                   << ""
                                   << "" << false << false << true << K::NONE << "" << 1;
    // The header service wins over the provider tag even though tracking is on. The tracking
    // question is still asked once.
    QTest::newRow("web link with headers") << "url"
                                           << "sendgrid" << unsub << from << true << true << true << K::WEB_LINK
                                           << "https://org.example/unsubscribe/" << 1;
    // Differs from the row above only in include_headers. Without headers the web link is not
    // used, even with a service present, and tracking decides for the provider tag.
    QTest::newRow("headers switched off")
        << "url"
        << "sendgrid" << unsub << from << true << true << false << K::PROVIDER << "[unsubscribe_url]" << 1;
    // An unrecognised method is handled like mailto, so a bad setting still gives the reader a
    // link.
    QTest::newRow("unknown method mails")
        << "both"
        << "sendgrid" << unsub << from << true << true << true << K::MAILTO << "mailto:" + unsub + "?" << 0;
}

// Runs the chooser with two counting callbacks, one that answers the tracking question and one
// that makes a token. Both are called only on demand, and the counters show whether a row caused a
// call that it did not need.
void TestUnsubscribeLinks::choice() {
    QFETCH(QString, method);
    QFETCH(QString, provider);
    QFETCH(QString, mailbox);
    QFETCH(QString, campaign_from);
    QFETCH(bool, tracking);
    QFETCH(bool, header_service);
    QFETCH(bool, include_headers);
    QFETCH(UnsubscribeLink::Kind, kind);
    QFETCH(QString, url_start);
    QFETCH(int, tracking_asks);

    // Its mailbox differs from those in the rows, so a mailto link built from the service and not
    // from the settings would fail the address check.
    const UnsubscribeHeaderService service(QStringLiteral("https://org.example"), QStringLiteral("h@org.example"));
    int asks = 0;
    int tokens_made = 0;
    UnsubscribeLinkChooser chooser(
        [&] {
            ++asks;
            return tracking;
        },
        header_service ? &service : nullptr, include_headers);
    const UnsubscribeSettings settings{method, provider_kind_from_value(provider), mailbox};
    const UnsubscribeLink link =
        chooser.choose(settings, campaign_from, QStringLiteral("ada@example.org"), QString(), [&] {
            ++tokens_made;
            return TOKEN;
        });
    QCOMPARE(link.kind, kind);
    QCOMPARE(asks, tracking_asks);
    // An empty url_start stands for an empty address and needs its own branch, because startsWith
    // accepts any string when the prefix is empty.
    QVERIFY2(url_start.isEmpty() ? link.url.isEmpty() : link.url.startsWith(url_start), qPrintable(link.url));
    // A token may be made for a web link only. The other kinds have no use for one, so their count
    // has to stay at zero.
    QCOMPARE(tokens_made, kind == UnsubscribeLink::Kind::WEB_LINK ? 1 : 0);
    if (kind == UnsubscribeLink::Kind::WEB_LINK) {
        QCOMPARE(link.url, QStringLiteral("https://org.example/unsubscribe/") + TOKEN);
        QCOMPARE(link.headers, service.generate_headers_dict(TOKEN));
    } else if (kind == UnsubscribeLink::Kind::MAILTO && include_headers) {
        // Mail programs' own unsubscribe button; no one-click without https.
        QCOMPARE(link.headers.keys(), QStringList{QStringLiteral("List-Unsubscribe")});
        // The header repeats the mailto link of the body in angle brackets, so both ways of
        // unsubscribing send the same request.
        QCOMPARE(link.headers.value(QStringLiteral("List-Unsubscribe")),
                 QLatin1Char('<') + link.url + QLatin1Char('>'));
    } else {
        // Rows with the provider tag or with no link end up here and must not carry an unsubscribe
        // header.
        QVERIFY(link.headers.isEmpty());
    }
    // The name passed to choose is empty, so each mailto link ends with the N/A form of the
    // request.
    if (kind == UnsubscribeLink::Kind::MAILTO)
        QVERIFY(link.url.endsWith(QStringLiteral("Name%3A%20N/A%0A%0AThank%20you.")));
}

// The footer goes in front of the closing body tag, found in upper or lower case, or at the end
// when the text has no such tag. A body that already places the unsubscribe block or link is left
// as it is.
void TestUnsubscribeLinks::footer_link_added_where_the_body_has_none_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    const QString footer =
        QStringLiteral("\n<div style=\"text-align: center; margin-top: 24px;\">{{unsubscribe_links}}</div>\n");
    QTest::newRow("fragment") << "<p>Hi</p>"
                              << "<p>Hi</p>" + footer;
    QTest::newRow("whole document") << "<html><BODY><p>Hi</p></BODY></html>"
                                    << "<html><BODY><p>Hi</p>" + footer + "</BODY></html>";
    QTest::newRow("footer block placed") << "<p>Hi</p>{{unsubscribe_links}}"
                                         << "<p>Hi</p>{{unsubscribe_links}}";
    QTest::newRow("own link placed") << "<a href=\"{{unsubscribe_url}}\">Leave</a>"
                                     << "<a href=\"{{unsubscribe_url}}\">Leave</a>";
    // A preferences link alone does not count as a way to unsubscribe, so the footer is added
    // although the body already has a link.
    QTest::newRow("only a preferences link") << "<a href=\"{{preferences_url}}\">Prefs</a>"
                                             << "<a href=\"{{preferences_url}}\">Prefs</a>" + footer;
    // Spaces inside the braces keep this from being a token, so it would never be filled. Counting
    // it as a link would leave the mail without one.
    QTest::newRow("token written with spaces is no link") << "{{ unsubscribe_url }}"
                                                          << "{{ unsubscribe_url }}" + footer;
}

// The footer holds the token and not a finished link, so with_link_footer has to run before the
// tokens are replaced.
void TestUnsubscribeLinks::footer_link_added_where_the_body_has_none() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(UnsubscribeLink::with_link_footer(body), expected);
}

// The chooser remembers the first answer: three choices lead to one question.
void TestUnsubscribeLinks::tracking_asked_once_per_chooser() {
    test::LogCapture logs;
    int asks = 0;
    UnsubscribeLinkChooser chooser([&] {
        ++asks;
        return true;
    });
    const UnsubscribeSettings settings{QStringLiteral("url"), ProviderKind::SENDGRID, QString()};
    // The empty token callback is fine here, because without a header service no web link is
    // chosen and no token is needed.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(chooser.choose(settings, QString(), QStringLiteral("a@example.org"), QString(), {}).kind,
                 UnsubscribeLink::Kind::PROVIDER);
    QCOMPARE(asks, 1);
    QVERIFY(logs.contains(QStringLiteral("SendGrid Subscription Tracking: enabled")));
}

// An exception from the tracking query must not leave choose, or one network failure would stop
// the mail. Treating it as disabled leads to a mailto link, whereas the provider's tag could stay
// unreplaced in the text if tracking is really off.
void TestUnsubscribeLinks::tracking_query_failure_counts_as_disabled() {
    test::LogCapture logs;
    UnsubscribeLinkChooser chooser([]() -> bool { throw std::runtime_error("network down"); });
    const UnsubscribeSettings settings{QStringLiteral("url"), ProviderKind::SENDGRID, QStringLiteral("u@o.example")};
    QCOMPARE(chooser.choose(settings, QString(), QStringLiteral("a@example.org"), QString(), {}).kind,
             UnsubscribeLink::Kind::MAILTO);
    QVERIFY(logs.contains(QStringLiteral("SendGrid Subscription Tracking: disabled")));
}

// Takes a provider choice all the way to finished text: choose the link, build the token map, then
// replace the tokens in a footer.
void TestUnsubscribeLinks::tracking_on_puts_the_provider_tag_in_the_footer() {
    UnsubscribeLinkChooser chooser([] { return true; });
    const UnsubscribeLink link =
        chooser.choose({QStringLiteral("url"), ProviderKind::SENDGRID, QStringLiteral("u@o.example")}, QString(),
                       QStringLiteral("a@example.org"), QString(), {});
    const QMap<QString, QString> tokens =
        SendTimeTokens::build(QStringLiteral("Ada"), QStringLiteral("a@example.org"), QString(), QString(), link);
    const QString footer = TokenSyntax::replace(
        QStringLiteral("<a href=\"{{unsubscribe_url}}\">x</a>[{{unsubscribe_links}}]{{organization_name}}"), tokens);
    // The footer's links carry the provider's tag, which the provider
    // replaces by its own unsubscribe link; nothing stays as written, and an
    // organisation token without a setting becomes empty.
    QCOMPARE(footer, QStringLiteral("<a href=\"[unsubscribe_url]\">x</a>[") +
                         UnsubscribeLink::links_html(QStringLiteral("[unsubscribe_url]")) + QStringLiteral("]"));
}

// The first word becomes first_name, and the other words, joined by single spaces, become
// last_name. Tabs and repeated spaces separate words just as one space does.
void TestUnsubscribeLinks::send_time_names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    QTest::newRow("two words") << "Ada Lovelace"
                               << "Ada"
                               << "Lovelace";
    QTest::newRow("three words, odd spacing") << "  Ada\tKing   Lovelace "
                                              << "Ada"
                                              << "King Lovelace";
    QTest::newRow("one word") << "Ada"
                              << "Ada"
                              << "";
    QTest::newRow("no name") << ""
                             << ""
                             << "";
}

void TestUnsubscribeLinks::send_time_names() {
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const QMap<QString, QString> tokens =
        SendTimeTokens::build(name, QStringLiteral("a@example.org"), QString(), QString(), UnsubscribeLink());
    // The fallback text tells a token that is absent from the map from one set to empty. For an
    // empty name all three tokens must be present, so that they are replaced by nothing.
    QCOMPARE(tokens.value(QStringLiteral("first_name"), QStringLiteral("absent")), first);
    QCOMPARE(tokens.value(QStringLiteral("last_name"), QStringLiteral("absent")), last);
    // The full name is passed on with its odd spacing; only the two parts made from it are tidied.
    QCOMPARE(tokens.value(QStringLiteral("name"), QStringLiteral("absent")), name);
}

void TestUnsubscribeLinks::send_time_dates_and_organisation() {
    // A fixed time keeps the test independent of the clock. One minute before midnight also shows
    // that the local date is used: five hours west of UTC, a conversion to UTC would give the 6th.
    const QDateTime local(QDate(2025, 12, 5), QTime(23, 59));
    QMap<QString, QString> tokens = SendTimeTokens::build(QString(), QStringLiteral("a@example.org"), QString(),
                                                          QString(), UnsubscribeLink(), local);
    QCOMPARE(tokens.value(QStringLiteral("year")), QStringLiteral("2025"));
    QCOMPARE(tokens.value(QStringLiteral("month")), QStringLiteral("December"));
    QCOMPARE(tokens.value(QStringLiteral("day")), QStringLiteral("5"));
    QCOMPARE(tokens.value(QStringLiteral("email")), QStringLiteral("a@example.org"));
    // Unset organisation values become empty, never the token's own text.
    QCOMPARE(TokenSyntax::replace(QStringLiteral("[{{organization_name}}|{{organization_address}}]"), tokens),
             QStringLiteral("[|]"));

    // CR LF and a lone LF both end up as one LF. The ampersand in the name stays as typed, since
    // build holds plain text and leaves HTML to for_html.
    tokens = SendTimeTokens::build(QString(), QString(), QStringLiteral("Helpers & Co"),
                                   QStringLiteral("1 Road\r\nTown\nCountry"), UnsubscribeLink(), local);
    QCOMPARE(tokens.value(QStringLiteral("organization_name")), QStringLiteral("Helpers & Co"));
    // Line breaks kept as text; the HTML part gets them as <br>.
    QCOMPARE(tokens.value(QStringLiteral("organization_address")), QStringLiteral("1 Road\nTown\nCountry"));
    QCOMPARE(SendTimeTokens::for_html(tokens).value(QStringLiteral("organization_address")),
             QStringLiteral("1 Road<br>Town<br>Country"));

    // With organisation settings and a link, the map holds every system token.
    UnsubscribeLink link;
    link.kind = UnsubscribeLink::Kind::MAILTO;
    link.url = QStringLiteral("mailto:u@o.example");
    tokens = SendTimeTokens::build(QStringLiteral("Ada"), QStringLiteral("a@example.org"), QStringLiteral("Org"),
                                   QStringLiteral("Street"), link, local);
    // A token added to build has to be added to SYSTEM_TOKENS as well, and the other way round, or
    // this comparison fails. The link must be set for it, because an empty link takes the two
    // address tokens out of the map.
    QStringList keys = tokens.keys();
    QStringList expected = SendTimeTokens::SYSTEM_TOKENS;
    keys.sort();
    expected.sort();
    QCOMPARE(keys, expected);
    // Compares the names with Qt's English locale for all twelve months, so month names in mails
    // do not follow the system language.
    for (int month = 1; month <= 12; ++month)
        QCOMPARE(SendTimeTokens::english_month_name(month), QLocale(QLocale::English).standaloneMonthName(month));
}

// The name, email address, organisation name and organisation address all contain line breaks. The
// one in the link was already percent-encoded by mailto_url, so the link is a single line from the
// start.
void TestUnsubscribeLinks::send_time_values_are_single_line() {
    UnsubscribeLink link;
    link.kind = UnsubscribeLink::Kind::MAILTO;
    link.url = UnsubscribeLink::mailto_url(QStringLiteral("u@o.example"), QStringLiteral("a@example.org"),
                                           QStringLiteral("Ada\nBcc: x"));
    const QMap<QString, QString> tokens =
        SendTimeTokens::build(QStringLiteral("Ada\r\nBcc: victim@example.com"), QStringLiteral("a@example.org\n"),
                              QStringLiteral("Org\nX-Evil: 1"), QStringLiteral("Line 1\nLine 2"), link);
    // What a subject line gets: every value on one line.
    const QMap<QString, QString> subject_values = SendTimeTokens::for_text(tokens, true);
    // The loop covers the whole map, so a new token is checked without a change here. The
    // organisation address is part of it: for_text joins its lines for a subject, although the map
    // from build keeps them.
    for (auto it = subject_values.cbegin(); it != subject_values.cend(); ++it) {
        if (it.key() == QStringLiteral("unsubscribe_links"))
            continue; // HTML body only, never a header
        QVERIFY2(!has_line_break(it.value()), qPrintable(it.key()));
    }
    // Only the organisation address keeps its lines, for the body.
    QCOMPARE(tokens.value(QStringLiteral("organization_address")), QStringLiteral("Line 1\nLine 2"));
    // The line break inside the name counts as whitespace when it is split. Ada becomes the first
    // name, and the second line becomes an ordinary last name that no longer stands on a line of
    // its own.
    QCOMPARE(tokens.value(QStringLiteral("first_name")), QStringLiteral("Ada"));
    QCOMPARE(tokens.value(QStringLiteral("last_name")), QStringLiteral("Bcc: victim@example.com"));
}

// Starts from cleared settings to see the defaults: mailto, SendGrid and no mailbox. The sender's
// address is then set before the reply address, so the test can see it used as the mailbox first
// and see the reply address take its place afterwards.
void TestUnsubscribeLinks::settings_chain() {
    test::TestSettings::clear();
    SettingsManager settings;
    UnsubscribeSettings read = UnsubscribeSettings::read(settings);
    QCOMPARE(read.method, QStringLiteral("mailto"));
    QCOMPARE(read.provider, ProviderKind::SENDGRID);
    QCOMPARE(read.mailbox, QString());

    settings.set_unsubscribe_method(QStringLiteral("url"));
    settings.set_email_provider(QStringLiteral("smtp"));
    settings.set_sender_email(QStringLiteral("sender@org.example"));
    QCOMPARE(UnsubscribeSettings::read(settings).mailbox, QStringLiteral("sender@org.example"));
    settings.set_reply_to(QStringLiteral("reply@org.example"));
    read = UnsubscribeSettings::read(settings);
    QCOMPARE(read.method, QStringLiteral("url"));
    QCOMPARE(read.provider, ProviderKind::SMTP);
    QCOMPARE(read.mailbox, QStringLiteral("reply@org.example"));
    // Removes the stored values so that they do not carry over to whatever reads the settings
    // next. A failed comparison leaves the function before this point, which is one reason for the
    // clear at the top.
    test::TestSettings::clear();
}

QTEST_GUILESS_MAIN(TestUnsubscribeLinks)
#include "test_unsubscribe_links.moc"
