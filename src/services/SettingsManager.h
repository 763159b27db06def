#pragma once

#include "services/ThemeMode.h"

#include <QByteArray>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace brevlon {

// The user's non-secret preferences, kept in Qt's settings store under
// "NonProfitBrevlon". Getters never fail: a missing or damaged value reads
// as the key's default. Every call holds one mutex, so the instance may be
// read from worker threads while the GUI thread writes.
class SettingsManager {
  public:
    static constexpr const char* ORGANIZATION_NAME = "NonProfitBrevlon";
    static constexpr const char* APPLICATION_NAME = "NonProfitBrevlon";

    static constexpr int DEFAULT_FONT_SIZE = 16;
    static constexpr ThemeMode DEFAULT_THEME_MODE = ThemeMode::SYSTEM;
    static constexpr int MIN_FONT_SIZE = 10;
    static constexpr int MAX_FONT_SIZE = 32;

    static constexpr int DEFAULT_SMTP_PORT = 587;
    static constexpr int DEFAULT_IMAP_PORT = 993;

    // Sending defaults and the ranges the settings page offers.
    static constexpr int DEFAULT_BATCH_SIZE = 50;
    static constexpr int MIN_BATCH_SIZE = 10;
    static constexpr int MAX_BATCH_SIZE = 1000;
    static constexpr int DEFAULT_RATE_LIMIT = 10;
    static constexpr int MIN_RATE_LIMIT = 1;
    static constexpr int MAX_RATE_LIMIT = 100;
    static constexpr int DEFAULT_RETRY_COUNT = 3;
    static constexpr int MIN_RETRY_COUNT = 0;
    static constexpr int MAX_RETRY_COUNT = 10;
    static constexpr int DEFAULT_DAILY_LIMIT = 100;
    static constexpr int MIN_DAILY_LIMIT = 1;
    static constexpr int MAX_DAILY_LIMIT = 100000;

    static constexpr const char* KEY_SETUP_COMPLETE = "app/setup_complete";
    static constexpr const char* KEY_FONT_SIZE = "accessibility/font_size";
    static constexpr const char* KEY_THEME_MODE = "accessibility/theme_mode";
    static constexpr const char* KEY_PROVIDER = "email/provider";
    static constexpr const char* KEY_ORG_NAME = "sender/org_name";
    static constexpr const char* KEY_ORG_ADDRESS = "sender/org_address";
    static constexpr const char* KEY_SENDER_NAME = "sender/sender_name";
    static constexpr const char* KEY_SENDER_EMAIL = "sender/sender_email";
    static constexpr const char* KEY_REPLY_TO = "sender/reply_to";
    static constexpr const char* KEY_UNSUBSCRIBE_METHOD = "sender/unsubscribe_method";
    static constexpr const char* KEY_UNSUBSCRIBE_EMAIL = "sender/unsubscribe_email";
    static constexpr const char* KEY_SMTP_HOST = "smtp/host";
    static constexpr const char* KEY_SMTP_PORT = "smtp/port";
    static constexpr const char* KEY_SMTP_USE_TLS = "smtp/use_tls";
    static constexpr const char* KEY_SMTP_USERNAME = "smtp/username";
    static constexpr const char* KEY_IMAP_HOST = "imap/host";
    static constexpr const char* KEY_IMAP_PORT = "imap/port";
    static constexpr const char* KEY_IMAP_USE_SSL = "imap/use_ssl";
    static constexpr const char* KEY_IMAP_USERNAME = "imap/username";
    static constexpr const char* KEY_IMAP_USE_SMTP_CREDENTIALS = "imap/use_smtp_credentials";
    static constexpr const char* KEY_IMAP_FOLDER = "imap/folder";
    static constexpr const char* KEY_BATCH_SIZE = "email/batch_size";
    static constexpr const char* KEY_RATE_LIMIT = "email/rate_limit";
    static constexpr const char* KEY_RETRY_COUNT = "email/retry_count";
    static constexpr const char* KEY_AUTO_UNSUBSCRIBE = "email/auto_unsubscribe";
    static constexpr const char* KEY_TRACK_OPENS = "email/track_opens";
    static constexpr const char* KEY_TRACK_CLICKS = "email/track_clicks";
    static constexpr const char* KEY_DAILY_LIMIT = "email/daily_limit";
    static constexpr const char* KEY_WHATS_NEW_SEEN_VERSION = "whats_new_seen_version";
    static constexpr const char* KEY_LAST_SCHEDULE_TIMEZONE = "scheduling/last_timezone";

    static constexpr const char* GEOMETRY_PREFIX = "geometry/";
    static constexpr const char* SPLITTER_PREFIX = "splitter/";
    static constexpr const char* RATE_LIMITER_STATE_PREFIX = "email/rate_limiter_state/";

    // Opens the user-scope store in the platform's native format. Tests point
    // QSettings::setPath at a temporary folder before constructing one.
    SettingsManager();
    ~SettingsManager();
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    // Where the store lives (a file name on Linux).
    QString file_name() const;

    bool is_setup_complete() const;
    // Flushed to permanent storage at once.
    void set_setup_complete(bool complete = true);

    int get_font_size() const;
    void set_font_size(int size);
    ThemeMode get_theme_mode() const;
    void set_theme_mode(ThemeMode mode);

    QString get_email_provider() const;
    void set_email_provider(const QString& provider);

    QString get_organization_name() const;
    void set_organization_name(const QString& name);
    QString get_organization_address() const;
    void set_organization_address(const QString& address);
    QString get_sender_name() const;
    void set_sender_name(const QString& name);
    QString get_sender_email() const;
    void set_sender_email(const QString& email);
    QString get_reply_to() const;
    void set_reply_to(const QString& email);
    QString get_unsubscribe_method() const;
    void set_unsubscribe_method(const QString& method);
    // Falls back to the reply-to address, then the sender address.
    QString get_unsubscribe_email() const;
    void set_unsubscribe_email(const QString& email);

    QString get_imap_host() const;
    void set_imap_host(const QString& host);
    int get_imap_port() const;
    void set_imap_port(int port);
    bool get_imap_use_ssl() const;
    void set_imap_use_ssl(bool use_ssl);
    QString get_imap_username() const;
    void set_imap_username(const QString& username);
    bool get_imap_use_smtp_credentials() const;
    void set_imap_use_smtp_credentials(bool use_smtp_credentials);
    QString get_imap_folder() const;
    void set_imap_folder(const QString& folder);

    // Sending defaults; integers clamp to their ranges on read and write.
    int get_batch_size() const;
    void set_batch_size(int size);
    int get_rate_limit() const;
    void set_rate_limit(int per_second);
    int get_retry_count() const;
    void set_retry_count(int count);
    int get_daily_limit() const;
    void set_daily_limit(int limit);
    bool get_auto_unsubscribe() const;
    void set_auto_unsubscribe(bool enabled);
    bool get_track_opens() const;
    void set_track_opens(bool enabled);
    bool get_track_clicks() const;
    void set_track_clicks(bool enabled);

    // The zone of the last schedule made, offered first next time; empty
    // when none was made yet.
    QString get_last_schedule_timezone() const;
    void set_last_schedule_timezone(const QString& zone);

    // The rate limiter's saved counters for one provider (kept as JSON text
    // under "email/rate_limiter_state/<provider>"). Damaged or missing state
    // reads as an empty map; storing an empty map removes the key.
    QVariantMap get_rate_limiter_state(const QString& provider) const;
    void set_rate_limiter_state(const QString& provider, const QVariantMap& state);

    // Raw access, no conversion.
    QVariant get_value(const QString& key, const QVariant& default_value = QVariant()) const;
    void set_value(const QString& key, const QVariant& value);

    // Writes pending changes out; false when the settings file could not be
    // written (read-only, disk full).
    bool sync();

    // Window geometry as Qt's saved-geometry bytes under "geometry/<id>".
    // Templates so that this class needs no widget headers; any type with
    // saveGeometry, restoreGeometry and resize fits.
    template <class Window> void save_window_geometry(Window* window, const QString& window_id) {
        save_geometry_bytes(window->saveGeometry(), window_id);
    }
    template <class Window>
    bool restore_window_geometry(Window* window, const QString& window_id, int default_width = 800,
                                 int default_height = 600) {
        const std::optional<QByteArray> saved = stored_geometry_bytes(window_id);
        if (saved && window->restoreGeometry(*saved)) {
            log_geometry_restored(window_id);
            return true;
        }
        window->resize(default_width, default_height);
        log_default_geometry(window_id, default_width, default_height);
        return false;
    }

    void save_splitter_state(const QByteArray& state, const QString& splitter_id);
    // Null when nothing, or a value of another kind, is stored.
    QByteArray restore_splitter_state(const QString& splitter_id) const;

    // Bool rule of the store: text counts as true only when it reads "true"
    // in any case; other kinds convert the ordinary way.
    static bool to_bool(const QVariant& value, bool default_value);
    // Integer parse of a stored value; nothing when absent or not an integer.
    static std::optional<qlonglong> to_integer(const QVariant& value);

    void save_geometry_bytes(const QByteArray& geometry, const QString& window_id);
    std::optional<QByteArray> stored_geometry_bytes(const QString& window_id) const;

  private:
    static void log_geometry_restored(const QString& window_id);
    static void log_default_geometry(const QString& window_id, int width, int height);

    QString text(const char* key, const QString& default_value = QString()) const;
    bool flag(const char* key, bool default_value) const;
    int clamped_integer(const char* key, int default_value, int minimum, int maximum) const;
    void write(const char* key, const QVariant& value);

    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

// The process-wide instance, created on first call.
SettingsManager& get_settings_manager();

} // namespace brevlon
