/*
 * Checks that the settings store turns whatever is saved under a key into a usable value: defaults
 * for missing or unreadable data, limits for numbers out of range, and a strict rule for booleans.
 * Most tests put a raw value in through set_value and read it back through the typed getter, or do
 * the reverse for the setters. Qt Test runs init before each test function and each data row, so a
 * row sees only what it stores itself. Tests about persistence call sync on the shared store and
 * then build a second SettingsManager, which has to find the same values.
 */
#include "services/SettingsManager.h"
#include "support/LogCapture.h"
#include "support/TestSettings.h"

#include <QFile>
#include <QSize>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <functional>

using namespace brevlon;

namespace {

using IntGetter = std::function<int(const SettingsManager&)>;

const QMap<QString, IntGetter>& int_getters() {
    // Keys are the short names used in the "getter" column, not settings keys. A name that is
    // absent here makes value() return an empty std::function, and calling that throws
    // std::bad_function_call, so a new integer row may need an entry here first.
    static const QMap<QString, IntGetter> getters{
        {"font_size", &SettingsManager::get_font_size},     {"imap_port", &SettingsManager::get_imap_port},
        {"batch_size", &SettingsManager::get_batch_size},   {"rate_limit", &SettingsManager::get_rate_limit},
        {"retry_count", &SettingsManager::get_retry_count}, {"daily_limit", &SettingsManager::get_daily_limit},
    };
    return getters;
}

using BoolGetter = std::function<bool(const SettingsManager&)>;

const QMap<QString, BoolGetter>& bool_getters() {
    // Keyed by the settings key itself, so a single "key" column both chooses where the raw value
    // is written and which getter reads it back.
    static const QMap<QString, BoolGetter> getters{
        {SettingsManager::KEY_SETUP_COMPLETE, &SettingsManager::is_setup_complete},
        {SettingsManager::KEY_IMAP_USE_SSL, &SettingsManager::get_imap_use_ssl},
        {SettingsManager::KEY_IMAP_USE_SMTP_CREDENTIALS, &SettingsManager::get_imap_use_smtp_credentials},
        {SettingsManager::KEY_AUTO_UNSUBSCRIBE, &SettingsManager::get_auto_unsubscribe},
        {SettingsManager::KEY_TRACK_OPENS, &SettingsManager::get_track_opens},
        {SettingsManager::KEY_TRACK_CLICKS, &SettingsManager::get_track_clicks},
    };
    return getters;
}

// Stands in for a widget: remembers its size and accepts only geometry it
// produced itself.
struct FakeWindow {
    // Starts at 1x1, a size no test expects, so a restore that leaves the window untouched cannot
    // pass by accident.
    QSize size{1, 1};
    // A 700 by 520 window gives the bytes "geom:700x520", the form restoreGeometry takes apart
    // again.
    QByteArray saveGeometry() const {
        return "geom:" + QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
    }
    // Bytes without the "geom:" prefix are refused and the size stays as it was; this is how the
    // "garbage" row gets a refusal.
    bool restoreGeometry(const QByteArray& bytes) {
        if (!bytes.startsWith("geom:"))
            return false;
        // mid(5) drops the five characters of "geom:", so "geom:700x520" splits into 700 and 520.
        // value() gives an empty array for an absent part, which toInt turns into 0, so anything
        // after the prefix is accepted.
        const QList<QByteArray> parts = bytes.mid(5).split('x');
        size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        return true;
    }
    void resize(int width, int height) { size = QSize(width, height); }
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot whose name ends in _data supplies the rows for the slot of the same name without that
// ending, so the two must be renamed together, and each QFETCH must match a column in name and
// type.
class TestSettingsManager : public QObject {
    Q_OBJECT

    SettingsManager& settings() { return get_settings_manager(); }

  private slots:
    // Runs once, before any test reaches get_settings_manager(), so the test location is set up
    // before the shared store is first used here.
    void initTestCase() { test::TestSettings::install(); }
    // The "missing" rows write nothing and expect defaults, so they depend on earlier values being
    // gone by the time each row starts.
    void init() { test::TestSettings::clear(); }

    void singleton_is_shared() {
        QCOMPARE(&get_settings_manager(), &get_settings_manager());
        // install() is called a second time here, so it has to tolerate repeated calls and return
        // the prefix of the path the store really uses.
        QVERIFY(settings().file_name().startsWith(test::TestSettings::install()));
    }

    void integers_parse_tolerantly_data() {
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");

        // An invalid QVariant marks a row that stores nothing, leaving the key absent.
        const QVariant nothing;
        QTest::newRow("font missing") << "font_size" << SettingsManager::KEY_FONT_SIZE << nothing << 16;
        // Font sizes run from 10 to 32 with 16 as default: a stored 40 reads as 32 and a stored 9
        // as 10, so a number out of range moves to the nearest limit instead of falling back to
        // the default.
        QTest::newRow("font 40 clamps") << "font_size" << SettingsManager::KEY_FONT_SIZE << QVariant(40) << 32;
        QTest::newRow("font 9 clamps") << "font_size" << SettingsManager::KEY_FONT_SIZE << QVariant(9) << 10;
        QTest::newRow("font text 20") << "font_size" << SettingsManager::KEY_FONT_SIZE << QVariant("20") << 20;
        // Spaces around the digits are ignored.
        QTest::newRow("font spaced text") << "font_size" << SettingsManager::KEY_FONT_SIZE << QVariant(" 18 ") << 18;
        QTest::newRow("font huge") << "font_size" << SettingsManager::KEY_FONT_SIZE << QVariant("huge") << 16;
        QTest::newRow("font empty") << "font_size" << SettingsManager::KEY_FONT_SIZE << QVariant("") << 16;
        // A fraction does not count as an integer, so the result is the default 16 and not 18.
        QTest::newRow("font real") << "font_size" << SettingsManager::KEY_FONT_SIZE << QVariant("18.5") << 16;
        // Digits too large for 64 bits still count as a number above the range and give the upper
        // limit 32, whereas the word "huge" gives the default 16. A parser that treats overflow as
        // a plain failure would break this row.
        QTest::newRow("font beyond 64 bit")
            << "font_size" << SettingsManager::KEY_FONT_SIZE << QVariant("99999999999999999999999") << 32;
        QTest::newRow("imap missing") << "imap_port" << SettingsManager::KEY_IMAP_PORT << nothing << 993;
        QTest::newRow("imap abc") << "imap_port" << SettingsManager::KEY_IMAP_PORT << QVariant("abc") << 993;
        QTest::newRow("imap 143") << "imap_port" << SettingsManager::KEY_IMAP_PORT << QVariant("143") << 143;
        QTest::newRow("batch missing") << "batch_size" << SettingsManager::KEY_BATCH_SIZE << nothing << 50;
        // Batch size is held between 10 and 1000, with 50 for missing or unreadable values.
        QTest::newRow("batch low") << "batch_size" << SettingsManager::KEY_BATCH_SIZE << QVariant(5) << 10;
        QTest::newRow("batch high") << "batch_size" << SettingsManager::KEY_BATCH_SIZE << QVariant(5000) << 1000;
        QTest::newRow("batch abc") << "batch_size" << SettingsManager::KEY_BATCH_SIZE << QVariant("abc") << 50;
        QTest::newRow("rate missing") << "rate_limit" << SettingsManager::KEY_RATE_LIMIT << nothing << 10;
        // The rate limit runs from 1 to 100, so a stored zero becomes 1 and the text "500" becomes
        // 100.
        QTest::newRow("rate zero") << "rate_limit" << SettingsManager::KEY_RATE_LIMIT << QVariant(0) << 1;
        QTest::newRow("rate high") << "rate_limit" << SettingsManager::KEY_RATE_LIMIT << QVariant("500") << 100;
        QTest::newRow("retry missing") << "retry_count" << SettingsManager::KEY_RETRY_COUNT << nothing << 3;
        // Zero is a legal retry count and must not be mistaken for a missing value, which would
        // give 3. The range is 0 to 10.
        QTest::newRow("retry zero kept") << "retry_count" << SettingsManager::KEY_RETRY_COUNT << QVariant(0) << 0;
        QTest::newRow("retry negative") << "retry_count" << SettingsManager::KEY_RETRY_COUNT << QVariant(-1) << 0;
        QTest::newRow("retry high") << "retry_count" << SettingsManager::KEY_RETRY_COUNT << QVariant(11) << 10;
        QTest::newRow("daily missing") << "daily_limit" << SettingsManager::KEY_DAILY_LIMIT << nothing << 100;
        // The daily limit runs from 1 to 100000. Zero is a readable number, so it is raised to 1
        // and does not turn into the default 100.
        QTest::newRow("daily zero") << "daily_limit" << SettingsManager::KEY_DAILY_LIMIT << QVariant(0) << 1;
        QTest::newRow("daily negative") << "daily_limit" << SettingsManager::KEY_DAILY_LIMIT << QVariant("-5") << 1;
        QTest::newRow("daily high") << "daily_limit" << SettingsManager::KEY_DAILY_LIMIT << QVariant(200000) << 100000;
        QTest::newRow("daily 250") << "daily_limit" << SettingsManager::KEY_DAILY_LIMIT << QVariant("250") << 250;
        // A list cannot be read as one integer, so the default applies even though its entries are
        // digits.
        QTest::newRow("daily list") << "daily_limit" << SettingsManager::KEY_DAILY_LIMIT
                                    << QVariant(QStringList{"1", "2"}) << 100;
    }
    void integers_parse_tolerantly() {
        QFETCH(QString, getter);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        // Writing the invalid variant would test a stored value instead of an absent key, so those
        // rows skip the write.
        if (stored.isValid())
            settings().set_value(key, stored);
        QCOMPARE(int_getters().value(getter)(settings()), expected);
    }

    // Covers the limits on the way in; the "stored" column is what must end up under the key, not
    // what a getter makes of it.
    void integer_setters_clamp_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        QTest::newRow("font 5") << SettingsManager::KEY_FONT_SIZE << 5 << 10;
        QTest::newRow("font 40") << SettingsManager::KEY_FONT_SIZE << 40 << 32;
        QTest::newRow("font 24") << SettingsManager::KEY_FONT_SIZE << 24 << 24;
        QTest::newRow("batch 1") << SettingsManager::KEY_BATCH_SIZE << 1 << 10;
        QTest::newRow("rate 1000") << SettingsManager::KEY_RATE_LIMIT << 1000 << 100;
        QTest::newRow("retry 99") << SettingsManager::KEY_RETRY_COUNT << 99 << 10;
        QTest::newRow("daily 0") << SettingsManager::KEY_DAILY_LIMIT << 0 << 1;
        QTest::newRow("daily 5000") << SettingsManager::KEY_DAILY_LIMIT << 5000 << 5000;
    }
    void integer_setters_clamp() {
        QFETCH(QString, key);
        QFETCH(int, value);
        QFETCH(int, stored);
        SettingsManager& s = settings();
        // The lambdas hold s by reference, and the map lives only for this row. A key without an
        // entry would yield an empty std::function that throws when called.
        const QMap<QString, std::function<void(int)>> setters{
            {SettingsManager::KEY_FONT_SIZE, [&](int v) { s.set_font_size(v); }},
            {SettingsManager::KEY_BATCH_SIZE, [&](int v) { s.set_batch_size(v); }},
            {SettingsManager::KEY_RATE_LIMIT, [&](int v) { s.set_rate_limit(v); }},
            {SettingsManager::KEY_RETRY_COUNT, [&](int v) { s.set_retry_count(v); }},
            {SettingsManager::KEY_DAILY_LIMIT, [&](int v) { s.set_daily_limit(v); }},
        };
        setters.value(key)(value);
        // Reads the raw value through get_value because the typed getters clamp as well and would
        // hide a setter that stored 5 instead of 10.
        QCOMPARE(s.get_value(key).toInt(), stored);
    }

    // A missing key gives that key's own default. Stored text is true only when it spells "true"
    // in any letter case, so "yes" and "1" are false. Real booleans and numbers convert as usual,
    // so the integer 1 is true while the text "1" is not.
    void booleans_follow_text_rule_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("expected");
        const QVariant nothing;
        QTest::newRow("setup missing") << SettingsManager::KEY_SETUP_COMPLETE << nothing << false;
        QTest::newRow("ssl missing") << SettingsManager::KEY_IMAP_USE_SSL << nothing << true;
        QTest::newRow("smtp creds missing") << SettingsManager::KEY_IMAP_USE_SMTP_CREDENTIALS << nothing << true;
        QTest::newRow("auto unsubscribe missing") << SettingsManager::KEY_AUTO_UNSUBSCRIBE << nothing << true;
        QTest::newRow("opens missing") << SettingsManager::KEY_TRACK_OPENS << nothing << false;
        QTest::newRow("clicks missing") << SettingsManager::KEY_TRACK_CLICKS << nothing << false;
        QTest::newRow("text True") << SettingsManager::KEY_SETUP_COMPLETE << QVariant("True") << true;
        QTest::newRow("text TRUE") << SettingsManager::KEY_TRACK_OPENS << QVariant("TRUE") << true;
        // The default for this key is true, so the row proves that stored text overrides it.
        QTest::newRow("text false") << SettingsManager::KEY_IMAP_USE_SSL << QVariant("false") << false;
        QTest::newRow("text yes") << SettingsManager::KEY_SETUP_COMPLETE << QVariant("yes") << false;
        QTest::newRow("text 1") << SettingsManager::KEY_SETUP_COMPLETE << QVariant("1") << false;
        QTest::newRow("text empty on default true") << SettingsManager::KEY_IMAP_USE_SSL << QVariant("") << false;
        QTest::newRow("bool true") << SettingsManager::KEY_TRACK_CLICKS << QVariant(true) << true;
        QTest::newRow("int 1") << SettingsManager::KEY_TRACK_CLICKS << QVariant(1) << true;
        QTest::newRow("int 0") << SettingsManager::KEY_AUTO_UNSUBSCRIBE << QVariant(0) << false;
    }
    void booleans_follow_text_rule() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);
        if (stored.isValid())
            settings().set_value(key, stored);
        QCOMPARE(bool_getters().value(key)(settings()), expected);
    }

    void theme_mode_reads_known_values_only_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << QVariant() << "system";
        QTest::newRow("dark") << QVariant("dark") << "dark";
        QTest::newRow("light") << QVariant("light") << "light";
        QTest::newRow("blue") << QVariant("blue") << "system";
        // Theme names are matched with exact case, unlike the boolean text: "Dark" is unknown and
        // reads as "system".
        QTest::newRow("capitalised") << QVariant("Dark") << "system";
        QTest::newRow("number") << QVariant(2) << "system";
    }
    void theme_mode_reads_known_values_only() {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        if (stored.isValid())
            settings().set_value(SettingsManager::KEY_THEME_MODE, stored);
        // The getter returns an enum; theme_mode_value turns it back into text so that it can be
        // compared with the expected column.
        QCOMPARE(theme_mode_value(settings().get_theme_mode()), expected);
    }

    void setters_write_and_log() {
        // The capture has to exist before the setters run, or their messages would be missed.
        test::LogCapture log;
        settings().set_theme_mode(ThemeMode::DARK);
        QCOMPARE(settings().get_value(SettingsManager::KEY_THEME_MODE).toString(), QStringLiteral("dark"));
        QVERIFY(log.contains("DEBUG - Theme mode set to dark"));
        settings().set_font_size(5);
        // The message carries the clamped 10 and not the 5 passed in, so logging has to follow the
        // clamping.
        QVERIFY(log.contains("DEBUG - Font size set to 10"));
    }

    void text_keys_have_defaults() {
        SettingsManager& s = settings();
        QCOMPARE(s.get_email_provider(), QStringLiteral("sendgrid"));
        QCOMPARE(s.get_unsubscribe_method(), QStringLiteral("mailto"));
        QCOMPARE(s.get_imap_folder(), QStringLiteral("INBOX"));
        QCOMPARE(s.get_organization_name(), QString());
        QCOMPARE(s.get_imap_host(), QString());

        // Not validated: any text goes through unchanged.
        s.set_email_provider(QStringLiteral("carrier-pigeon"));
        // The line break must come back intact, since a postal address spans several lines.
        s.set_organization_address(QStringLiteral("1 Main St\nSpringfield"));
        s.set_imap_folder(QStringLiteral("Unsubscribes"));
        // An integer stored under a text key is converted on reading, so 42 comes back as "42".
        s.set_value(SettingsManager::KEY_ORG_NAME, 42);
        QCOMPARE(s.get_email_provider(), QStringLiteral("carrier-pigeon"));
        QCOMPARE(s.get_organization_address(), QStringLiteral("1 Main St\nSpringfield"));
        QCOMPARE(s.get_imap_folder(), QStringLiteral("Unsubscribes"));
        QCOMPARE(s.get_organization_name(), QStringLiteral("42"));
    }

    // The order of preference is the dedicated unsubscribe address, then reply-to, then the
    // sender. In the first row all three are set and the dedicated one wins.
    void unsubscribe_email_falls_back_data() {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("reply_to");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own") << "u@x.org"
                             << "r@x.org"
                             << "s@x.org"
                             << "u@x.org";
        QTest::newRow("reply-to") << ""
                                  << "r@x.org"
                                  << "s@x.org"
                                  << "r@x.org";
        QTest::newRow("sender") << ""
                                << ""
                                << "s@x.org"
                                << "s@x.org";
        QTest::newRow("none") << ""
                              << ""
                              << ""
                              << "";
    }
    void unsubscribe_email_falls_back() {
        QFETCH(QString, own);
        QFETCH(QString, reply_to);
        QFETCH(QString, sender);
        QFETCH(QString, expected);
        settings().set_unsubscribe_email(own);
        settings().set_reply_to(reply_to);
        settings().set_sender_email(sender);
        QCOMPARE(settings().get_unsubscribe_email(), expected);
    }

    // The file is opened right after the setter with no sync() in between, so set_setup_complete
    // must write to disk by itself. Other setters are followed by an explicit sync() in the
    // persistence tests.
    void setup_complete_reaches_disk_at_once() {
        test::LogCapture log;
        settings().set_setup_complete();
        QFile file(test::TestSettings::file_path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds a lower-case "true" while the log message says "True"; the two spellings
        // are checked separately.
        QVERIFY(file.readAll().contains("setup_complete=true"));
        QVERIFY(log.contains("INFO - Setup complete flag set to True"));
        settings().set_setup_complete(false);
        QVERIFY(!settings().is_setup_complete());
    }

    void hand_edited_file_reads_as_defaults() {
        const QString path = test::TestSettings::file_path();
        QFile file(path);
        // Truncate replaces the whole content, so only the keys written below exist in the file.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[accessibility]\nfont_size=huge\ntheme_mode=blue\n"
                   "[imap]\nport=abc\nuse_ssl=yes\n"
                   "[email]\nbatch_size=lots\ndaily_limit=0\n"
                   "[app]\nsetup_complete=TRUE\n");
        // Closing flushes QFile's buffer, so the new text is on disk before the second store reads
        // it.
        file.close();
        // A second store on the same file, as after a restart.
        SettingsManager fresh;
        // The file was changed behind the store's back, so sync() comes before the first read.
        fresh.sync();
        QCOMPARE(fresh.get_font_size(), 16);
        QCOMPARE(fresh.get_theme_mode(), ThemeMode::SYSTEM);
        QCOMPARE(fresh.get_imap_port(), 993);
        // "yes" is not the word "true", so this is false although a missing key would give true.
        QCOMPARE(fresh.get_imap_use_ssl(), false);
        QCOMPARE(fresh.get_batch_size(), 50);
        // Zero is clamped to 1, whereas "lots" above cannot be parsed and gives the default 50.
        QCOMPARE(fresh.get_daily_limit(), 1);
        QCOMPARE(fresh.is_setup_complete(), true);
    }

    void values_survive_a_new_instance() {
        // Each value differs from its default (22 against 16, false against true, 250 against 100,
        // true against false), so a value lost on the way to disk shows up as a failure.
        settings().set_font_size(22);
        settings().set_imap_use_ssl(false);
        settings().set_daily_limit(250);
        settings().set_track_opens(true);
        // Must come before the second instance is built, so that pending writes are in the file it
        // reads.
        settings().sync();
        SettingsManager fresh;
        QCOMPARE(fresh.get_font_size(), 22);
        QCOMPARE(fresh.get_imap_use_ssl(), false);
        QCOMPARE(fresh.get_daily_limit(), 250);
        QCOMPARE(fresh.get_track_opens(), true);
    }

    void window_geometry_round_trip() {
        test::LogCapture log;
        FakeWindow window;
        // With nothing saved the call returns false but still sizes the window to the 450 by 350
        // passed in. The return value tells whether saved geometry was used, not whether the
        // window was sized.
        QVERIFY(!settings().restore_window_geometry(&window, QStringLiteral("edit_subscriber"), 450, 350));
        QCOMPARE(window.size, QSize(450, 350));
        QVERIFY(log.contains("Applied default geometry for edit_subscriber: 450x350"));

        // A size unlike the fallback makes it clear that the second window got the saved geometry.
        window.resize(700, 520);
        settings().save_window_geometry(&window, QStringLiteral("edit_subscriber"));
        FakeWindow reopened;
        QVERIFY(settings().restore_window_geometry(&reopened, QStringLiteral("edit_subscriber")));
        QCOMPARE(reopened.size, QSize(700, 520));
        QVERIFY(log.contains("Restored geometry for edit_subscriber"));
    }

    void unusable_geometry_gives_defaults_data() {
        QTest::addColumn<QVariant>("stored");
        // FakeWindow would accept these characters as bytes, so the refusal has to come from the
        // stored type: text is not taken as geometry.
        QTest::newRow("text") << QVariant(QStringLiteral("geom:10x10"));
        // The type is right here, but restoreGeometry returns false, and that result must also
        // lead to the default size.
        QTest::newRow("refused bytes") << QVariant(QByteArray("garbage"));
    }
    void unusable_geometry_gives_defaults() {
        QFETCH(QVariant, stored);
        // Geometry is kept under "geometry/" plus the window name, so writing that key directly
        // plants a bad value.
        settings().set_value(QStringLiteral("geometry/main_window"), stored);
        FakeWindow window;
        QVERIFY(!settings().restore_window_geometry(&window, QStringLiteral("main_window")));
        // 800 by 600 is what a caller gets when it passes no fallback size.
        QCOMPARE(window.size, QSize(800, 600));
    }

    void splitter_state_round_trip() {
        QVERIFY(settings().restore_splitter_state(QStringLiteral("campaigns")).isNull());
        // The length 7 is explicit because the data begins with a zero byte: two control bytes
        // plus the five letters of "state". Without it QByteArray would stop at that first byte
        // and the test would compare empty arrays.
        settings().save_splitter_state(QByteArray("\x00\x01state", 7), QStringLiteral("campaigns"));
        settings().sync();
        SettingsManager fresh;
        QCOMPARE(fresh.restore_splitter_state(QStringLiteral("campaigns")), QByteArray("\x00\x01state", 7));
        // Overwrites the saved bytes with a string; a value of the wrong type must read as null,
        // just like a missing one.
        settings().set_value(QStringLiteral("splitter/campaigns"), QStringLiteral("text"));
        QVERIFY(settings().restore_splitter_state(QStringLiteral("campaigns")).isNull());
    }

    void rate_limiter_state_per_provider() {
        const QVariantMap state{{"date", "2024-05-01"}, {"count", 42}};
        settings().set_rate_limiter_state(QStringLiteral("sendgrid"), state);
        settings().sync();
        SettingsManager fresh;
        const QVariantMap read = fresh.get_rate_limiter_state(QStringLiteral("sendgrid"));
        QCOMPARE(read.value("date").toString(), QStringLiteral("2024-05-01"));
        QCOMPARE(read.value("count").toInt(), 42);
        // State is stored per provider, so saving it for "sendgrid" leaves "smtp" empty.
        QVERIFY(fresh.get_rate_limiter_state(QStringLiteral("smtp")).isEmpty());

        // Saving an empty map removes the key altogether instead of leaving an empty object
        // behind, which is why the raw value is invalid afterwards.
        settings().set_rate_limiter_state(QStringLiteral("sendgrid"), {});
        QVERIFY(!settings().get_value(QStringLiteral("email/rate_limiter_state/sendgrid")).isValid());
    }

    // Three kinds of damage: JSON that is cut off, valid JSON that is an array and not an object,
    // and a value that is not text. Each must read as an empty map.
    void damaged_rate_limiter_state_is_empty_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("broken json") << QVariant(QStringLiteral("{\"count\": 4"));
        QTest::newRow("json array") << QVariant(QStringLiteral("[1, 2]"));
        QTest::newRow("number") << QVariant(7);
    }
    void damaged_rate_limiter_state_is_empty() {
        QFETCH(QVariant, stored);
        settings().set_value(QStringLiteral("email/rate_limiter_state/smtp"), stored);
        QVERIFY(settings().get_rate_limiter_state(QStringLiteral("smtp")).isEmpty());
    }

    void readers_on_other_threads_see_whole_values() {
        SettingsManager& s = settings();
        // Must be set before the readers start: the default 16 is neither 12 nor 20 and would be
        // counted as bad.
        s.set_font_size(12);
        std::atomic<bool> stop{false};
        std::atomic<int> bad{0};
        // Runs on worker threads, so it only counts bad reads; the check itself happens in the
        // test function, since QCOMPARE reports failure by returning from the function it stands
        // in.
        auto reader = [&] {
            while (!stop.load()) {
                const int size = s.get_font_size();
                if (size != 12 && size != 20)
                    bad.fetch_add(1);
                // Both values written below are non-empty and a missing key reads as "sendgrid",
                // so empty text here would mean a read caught a write halfway.
                if (s.get_email_provider().isEmpty())
                    bad.fetch_add(1);
            }
        };
        QFuture<void> first = QtConcurrent::run(reader);
        QFuture<void> second = QtConcurrent::run(reader);
        // Even rounds write 12 and "sendgrid", odd rounds 20 and "smtp". The two keys are written
        // separately, so a reader may see a mixed pair; only each single value has to be whole.
        for (int i = 0; i < 2000; ++i) {
            s.set_font_size(i % 2 ? 20 : 12);
            s.set_email_provider(i % 2 ? QStringLiteral("smtp") : QStringLiteral("sendgrid"));
        }
        // The readers loop until this flag is set, so waiting for them first would never end. They
        // also use this function's locals by reference, so an early return between their start and
        // the two waits would leave them with dangling references.
        stop.store(true);
        first.waitForFinished();
        second.waitForFinished();
        QCOMPARE(bad.load(), 0);
    }
};

// Starts a QCoreApplication without a GUI, so the tests run without a display; real widgets cannot
// be created here, which is why geometry goes through FakeWindow. The .moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSettingsManager)
#include "test_settings_manager.moc"
