/*
 * Reads and writes the user's preferences through one QSettings object. Typed getters fetch a raw
 * QVariant by key and pass it through text(), flag() or clamped_integer(), which supply the
 * default; setters go through write(), which leaves the flush to QSettings, while sync() forces it
 * and reports failure. One mutex guards the settings_ pointer as well as its contents, because
 * sync() may replace the object. The mutex is not recursive, so a method must release it before it
 * calls another method that locks.
 */
#include "services/SettingsManager.h"

#include "utils/Logger.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("services.settings_manager"));

SettingsManager::SettingsManager()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QString::fromLatin1(ORGANIZATION_NAME),
                                            QString::fromLatin1(APPLICATION_NAME))) {
    // QSettings flushes later writes through its thread's event loop; a
    // worker thread that created the instance may have none or end soon.
    if (QCoreApplication* app = QCoreApplication::instance(); app && settings_->thread() != app->thread())
        settings_->moveToThread(app->thread());
    logger.info(QStringLiteral("SettingsManager initialized: %1").arg(settings_->fileName()));
}

SettingsManager::~SettingsManager() = default;

// Locked although it only reads a name, since sync() may swap the store at the same moment.
QString SettingsManager::file_name() const {
    QMutexLocker lock(&mutex_);
    return settings_->fileName();
}

// Text needs its own rule because QVariant's conversion takes any text except an empty one, "0"
// and "false" as true. Here the text "1" or "yes" reads as false, while the number 1 reads as
// true. The default applies to an absent value only, not to unknown text.
bool SettingsManager::to_bool(const QVariant& value, bool default_value) {
    if (!value.isValid())
        return default_value;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return value.toBool();
}

// Accepts numbers, bools and decimal text: " 42 " gives 42 and the real number 12.9 gives 12, but
// the text "12.9" gives nothing. Callers decide what to do with a value outside their own range.
std::optional<qlonglong> SettingsManager::to_integer(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Bool:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        // Truncates like an integer conversion of a real number.
        const double real = value.toDouble();
        if (!std::isfinite(real))
            return std::nullopt;
        // Clamped before the cast because converting a double outside the 64-bit range is
        // undefined behaviour. The largest qlonglong is about 9.22e18, so 9.0e18 fits.
        return static_cast<qlonglong>(std::clamp(real, -9.0e18, 9.0e18));
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        const qlonglong parsed = text.toLongLong(&ok, 10);
        if (ok)
            return parsed;
        // Out of 64-bit range but still all digits: saturate.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        // toLongLong fails alike for overflow and for non-numbers; the pattern tells them apart.
        // Twenty nines become the 64-bit maximum, which clamped_integer then brings down to the
        // setting's own maximum instead of falling back to the default.
        if (digits.match(text).hasMatch())
            return text.startsWith(QLatin1Char('-')) ? std::numeric_limits<qlonglong>::min()
                                                     : std::numeric_limits<qlonglong>::max();
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The default stands in for an absent key only; an empty string that was stored comes back empty.
QString SettingsManager::text(const char* key, const QString& default_value) const {
    QMutexLocker lock(&mutex_);
    const QVariant value = settings_->value(QLatin1String(key));
    if (!value.isValid())
        return default_value;
    return value.toString();
}

bool SettingsManager::flag(const char* key, bool default_value) const {
    QMutexLocker lock(&mutex_);
    return to_bool(settings_->value(QLatin1String(key)), default_value);
}

// Reads a number and forces it into minimum..maximum. An absent or unreadable value gives the
// default, while a readable one outside the range gives the nearest limit: a stored batch size of
// 5000 reads as 1000, the text "many" as 50.
int SettingsManager::clamped_integer(const char* key, int default_value, int minimum, int maximum) const {
    QVariant value;
    {
        QMutexLocker lock(&mutex_);
        value = settings_->value(QLatin1String(key));
    }
    const std::optional<qlonglong> parsed = to_integer(value);
    if (!parsed)
        return default_value;
    // Clamps in 64 bits first, so the narrowing to int cannot change the value.
    return static_cast<int>(std::clamp<qlonglong>(*parsed, minimum, maximum));
}

// Changes the store in memory; QSettings writes it to disk later, or when sync() is called. Values
// are stored as given, so range checks belong in the setter that calls this.
void SettingsManager::write(const char* key, const QVariant& value) {
    QMutexLocker lock(&mutex_);
    settings_->setValue(QLatin1String(key), value);
}

bool SettingsManager::is_setup_complete() const {
    return flag(KEY_SETUP_COMPLETE, false);
}

void SettingsManager::set_setup_complete(bool complete) {
    {
        QMutexLocker lock(&mutex_);
        settings_->setValue(QLatin1String(KEY_SETUP_COMPLETE), complete);
        // Flushed under the same lock as the change, without looking at the store's status; a
        // caller that must know whether the write reached the disk uses sync().
        settings_->sync();
    }
    logger.info(QStringLiteral("Setup complete flag set to %1").arg(complete ? "True" : "False"));
}

int SettingsManager::get_font_size() const {
    return clamped_integer(KEY_FONT_SIZE, DEFAULT_FONT_SIZE, MIN_FONT_SIZE, MAX_FONT_SIZE);
}

void SettingsManager::set_font_size(int size) {
    // Clamped into the parameter itself, so that the stored and the logged size agree: 40 is saved
    // and reported as 32.
    size = std::clamp(size, MIN_FONT_SIZE, MAX_FONT_SIZE);
    write(KEY_FONT_SIZE, size);
    logger.debug(QStringLiteral("Font size set to %1").arg(size));
}

// Two fallbacks meet here: text() covers a missing key, value_or() a stored text that names no
// known mode.
ThemeMode SettingsManager::get_theme_mode() const {
    return theme_mode_from_value(text(KEY_THEME_MODE, theme_mode_value(DEFAULT_THEME_MODE)))
        .value_or(DEFAULT_THEME_MODE);
}

void SettingsManager::set_theme_mode(ThemeMode mode) {
    write(KEY_THEME_MODE, theme_mode_value(mode));
    logger.debug(QStringLiteral("Theme mode set to %1").arg(theme_mode_value(mode)));
}

// A fresh installation, with nothing stored yet, reads as "sendgrid".
QString SettingsManager::get_email_provider() const {
    return text(KEY_PROVIDER, QStringLiteral("sendgrid"));
}
void SettingsManager::set_email_provider(const QString& provider) {
    write(KEY_PROVIDER, provider);
}

QString SettingsManager::get_organization_name() const {
    return text(KEY_ORG_NAME);
}
void SettingsManager::set_organization_name(const QString& name) {
    write(KEY_ORG_NAME, name);
}
QString SettingsManager::get_organization_address() const {
    return text(KEY_ORG_ADDRESS);
}
void SettingsManager::set_organization_address(const QString& address) {
    write(KEY_ORG_ADDRESS, address);
}
QString SettingsManager::get_sender_name() const {
    return text(KEY_SENDER_NAME);
}
void SettingsManager::set_sender_name(const QString& name) {
    write(KEY_SENDER_NAME, name);
}
QString SettingsManager::get_sender_email() const {
    return text(KEY_SENDER_EMAIL);
}
void SettingsManager::set_sender_email(const QString& email) {
    write(KEY_SENDER_EMAIL, email);
}
QString SettingsManager::get_reply_to() const {
    return text(KEY_REPLY_TO);
}
void SettingsManager::set_reply_to(const QString& email) {
    write(KEY_REPLY_TO, email);
}

QString SettingsManager::get_unsubscribe_method() const {
    return text(KEY_UNSUBSCRIBE_METHOD, QStringLiteral("mailto"));
}
void SettingsManager::set_unsubscribe_method(const QString& method) {
    write(KEY_UNSUBSCRIBE_METHOD, method);
}

// Tests for emptiness rather than absence, so a field the user cleared falls through too: with no
// unsubscribe address and no reply-to, the sender address is returned. The result is empty when
// all three are. Each step takes the lock for itself, so a concurrent write may fall between two
// of them.
QString SettingsManager::get_unsubscribe_email() const {
    QString address = text(KEY_UNSUBSCRIBE_EMAIL);
    if (address.isEmpty())
        address = get_reply_to();
    if (address.isEmpty())
        address = get_sender_email();
    return address;
}
void SettingsManager::set_unsubscribe_email(const QString& email) {
    write(KEY_UNSUBSCRIBE_EMAIL, email);
}

QString SettingsManager::get_imap_host() const {
    return text(KEY_IMAP_HOST);
}
void SettingsManager::set_imap_host(const QString& host) {
    write(KEY_IMAP_HOST, host);
}

// Does not use clamped_integer(): a number too large for an int gives the default 993 here, not
// the nearest limit.
int SettingsManager::get_imap_port() const {
    QVariant value;
    {
        QMutexLocker lock(&mutex_);
        value = settings_->value(QLatin1String(KEY_IMAP_PORT));
    }
    const std::optional<qlonglong> parsed = to_integer(value);
    // A number that does not fit an int is as unusable as text.
    if (!parsed || *parsed < std::numeric_limits<int>::min() || *parsed > std::numeric_limits<int>::max())
        return DEFAULT_IMAP_PORT;
    return static_cast<int>(*parsed);
}
void SettingsManager::set_imap_port(int port) {
    write(KEY_IMAP_PORT, port);
}

// SSL is on unless a value was stored; turning it off takes an explicit false.
bool SettingsManager::get_imap_use_ssl() const {
    return flag(KEY_IMAP_USE_SSL, true);
}
void SettingsManager::set_imap_use_ssl(bool use_ssl) {
    write(KEY_IMAP_USE_SSL, use_ssl);
}
QString SettingsManager::get_imap_username() const {
    return text(KEY_IMAP_USERNAME);
}
void SettingsManager::set_imap_username(const QString& username) {
    write(KEY_IMAP_USERNAME, username);
}
// True when nothing is stored, so separate IMAP credentials are something the user opts into.
bool SettingsManager::get_imap_use_smtp_credentials() const {
    return flag(KEY_IMAP_USE_SMTP_CREDENTIALS, true);
}
void SettingsManager::set_imap_use_smtp_credentials(bool use_smtp_credentials) {
    write(KEY_IMAP_USE_SMTP_CREDENTIALS, use_smtp_credentials);
}
QString SettingsManager::get_imap_folder() const {
    return text(KEY_IMAP_FOLDER, QStringLiteral("INBOX"));
}
void SettingsManager::set_imap_folder(const QString& folder) {
    write(KEY_IMAP_FOLDER, folder);
}

// The four sending numbers follow one pattern: the setter clamps what it stores, and the getter
// clamps again because the settings file can be edited outside the program. A batch size of 5 is
// stored as 10, and a 5 found in the file also reads as 10.
int SettingsManager::get_batch_size() const {
    return clamped_integer(KEY_BATCH_SIZE, DEFAULT_BATCH_SIZE, MIN_BATCH_SIZE, MAX_BATCH_SIZE);
}
void SettingsManager::set_batch_size(int size) {
    write(KEY_BATCH_SIZE, std::clamp(size, MIN_BATCH_SIZE, MAX_BATCH_SIZE));
}
int SettingsManager::get_rate_limit() const {
    return clamped_integer(KEY_RATE_LIMIT, DEFAULT_RATE_LIMIT, MIN_RATE_LIMIT, MAX_RATE_LIMIT);
}
void SettingsManager::set_rate_limit(int per_second) {
    write(KEY_RATE_LIMIT, std::clamp(per_second, MIN_RATE_LIMIT, MAX_RATE_LIMIT));
}
// Zero is a valid value here, unlike for the other sending numbers, whose minimum is at least 1.
int SettingsManager::get_retry_count() const {
    return clamped_integer(KEY_RETRY_COUNT, DEFAULT_RETRY_COUNT, MIN_RETRY_COUNT, MAX_RETRY_COUNT);
}
void SettingsManager::set_retry_count(int count) {
    write(KEY_RETRY_COUNT, std::clamp(count, MIN_RETRY_COUNT, MAX_RETRY_COUNT));
}
int SettingsManager::get_daily_limit() const {
    return clamped_integer(KEY_DAILY_LIMIT, DEFAULT_DAILY_LIMIT, MIN_DAILY_LIMIT, MAX_DAILY_LIMIT);
}
void SettingsManager::set_daily_limit(int limit) {
    write(KEY_DAILY_LIMIT, std::clamp(limit, MIN_DAILY_LIMIT, MAX_DAILY_LIMIT));
}
// An absent key gives an invalid QVariant, whose text is the empty string that stands for no
// earlier schedule.
QString SettingsManager::get_last_schedule_timezone() const {
    return get_value(QLatin1String(KEY_LAST_SCHEDULE_TIMEZONE)).toString();
}
void SettingsManager::set_last_schedule_timezone(const QString& zone) {
    write(KEY_LAST_SCHEDULE_TIMEZONE, zone);
}
bool SettingsManager::get_auto_unsubscribe() const {
    return flag(KEY_AUTO_UNSUBSCRIBE, true);
}
void SettingsManager::set_auto_unsubscribe(bool enabled) {
    write(KEY_AUTO_UNSUBSCRIBE, enabled);
}
// Open and click tracking both stay off until the user enables them, whereas automatic unsubscribe
// starts on.
bool SettingsManager::get_track_opens() const {
    return flag(KEY_TRACK_OPENS, false);
}
void SettingsManager::set_track_opens(bool enabled) {
    write(KEY_TRACK_OPENS, enabled);
}
bool SettingsManager::get_track_clicks() const {
    return flag(KEY_TRACK_CLICKS, false);
}
void SettingsManager::set_track_clicks(bool enabled) {
    write(KEY_TRACK_CLICKS, enabled);
}

// Takes a map as it is and parses text as JSON. Any other kind, including the invalid value of a
// missing key, gives an empty map without a log entry; only text that is not a JSON object is
// logged as damaged.
QVariantMap SettingsManager::get_rate_limiter_state(const QString& provider) const {
    const QVariant value = get_value(QLatin1String(RATE_LIMITER_STATE_PREFIX) + provider);
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        logger.warning(QStringLiteral("Ignoring damaged rate limiter state for %1").arg(provider));
        return {};
    }
    return document.object().toVariantMap();
}

void SettingsManager::set_rate_limiter_state(const QString& provider, const QVariantMap& state) {
    const QString key = QLatin1String(RATE_LIMITER_STATE_PREFIX) + provider;
    QMutexLocker lock(&mutex_);
    if (state.isEmpty()) {
        // Removing the key reads back the same as an empty map and leaves no entry behind for a
        // provider without counters.
        settings_->remove(key);
        return;
    }
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(state)).toJson(QJsonDocument::Compact);
    // Stored as text, the form get_rate_limiter_state() parses.
    settings_->setValue(key, QString::fromUtf8(json));
}

QVariant SettingsManager::get_value(const QString& key, const QVariant& default_value) const {
    QMutexLocker lock(&mutex_);
    return settings_->value(key, default_value);
}

void SettingsManager::set_value(const QString& key, const QVariant& value) {
    QMutexLocker lock(&mutex_);
    settings_->setValue(key, value);
}

// Flushes pending changes and reports whether the store is free of errors afterwards. The file
// name and status are copied out under the lock, so the logging below runs without holding it.
bool SettingsManager::sync() {
    QSettings::Status status = QSettings::NoError;
    QString file;
    {
        QMutexLocker lock(&mutex_);
        file = settings_->fileName();
        if (settings_->status() != QSettings::NoError) {
            // A store keeps its first error for good: after a failed write,
            // a fresh one over the same file (sharing its pending changes)
            // lets this write succeed, or fail, and say which.
            auto fresh = std::make_unique<QSettings>(file, settings_->format());
            if (QCoreApplication* app = QCoreApplication::instance(); app && fresh->thread() != app->thread())
                fresh->moveToThread(app->thread());
            // Safe for other threads only because they reach settings_ under the mutex; a pointer
            // or reference to the old store must not be kept across calls.
            settings_ = std::move(fresh);
        }
        settings_->sync();
        // Read after the flush, since a failed write shows up only in the status:
        // QSettings::sync() itself returns nothing.
        status = settings_->status();
    }
    if (status != QSettings::NoError) {
        logger.error(QStringLiteral("Settings could not be written to %1 (%2)")
                         .arg(file, status == QSettings::AccessError ? QStringLiteral("access error")
                                                                     : QStringLiteral("format error")));
        return false;
    }
    logger.debug(QStringLiteral("Settings synced to storage"));
    return true;
}

void SettingsManager::save_geometry_bytes(const QByteArray& geometry, const QString& window_id) {
    set_value(QLatin1String(GEOMETRY_PREFIX) + window_id, geometry);
    logger.debug(QStringLiteral("Saved geometry for %1").arg(window_id));
}

// Accepts a byte array only. Anything else, such as text left by a hand edit, counts as nothing
// saved, and restore_window_geometry() then applies the default size.
std::optional<QByteArray> SettingsManager::stored_geometry_bytes(const QString& window_id) const {
    const QVariant value = get_value(QLatin1String(GEOMETRY_PREFIX) + window_id);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void SettingsManager::log_geometry_restored(const QString& window_id) {
    logger.debug(QStringLiteral("Restored geometry for %1").arg(window_id));
}

void SettingsManager::log_default_geometry(const QString& window_id, int width, int height) {
    logger.debug(QStringLiteral("Applied default geometry for %1: %2x%3").arg(window_id).arg(width).arg(height));
}

void SettingsManager::save_splitter_state(const QByteArray& state, const QString& splitter_id) {
    set_value(QLatin1String(SPLITTER_PREFIX) + splitter_id, state);
    logger.debug(QStringLiteral("Saved splitter state for %1").arg(splitter_id));
}

QByteArray SettingsManager::restore_splitter_state(const QString& splitter_id) const {
    const QVariant value = get_value(QLatin1String(SPLITTER_PREFIX) + splitter_id);
    // Checks the kind instead of converting, so that stray text is not handed on as splitter
    // state.
    if (value.typeId() != QMetaType::QByteArray)
        return QByteArray();
    logger.debug(QStringLiteral("Restored splitter state for %1").arg(splitter_id));
    return value.toByteArray();
}

// The language guarantees that a local static is constructed once even when several threads make
// the first call together. That first call may come from a worker thread, the case for which the
// constructor moves the store to the application's thread.
SettingsManager& get_settings_manager() {
    static SettingsManager instance;
    return instance;
}

} // namespace brevlon
