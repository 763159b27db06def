/*
 * Supplies the current UTC time and turns times into database and ISO text and back. Each writer
 * converts its value to UTC first, and the reader labels what it parsed as UTC, so stored text
 * carries no zone. Milliseconds are the finest unit kept; the writers pad them to six digits with
 * zeros.
 */
#include "utils/DateTimeText.h"

#include "utils/TimeSource.h"

#include <QTimeZone>

namespace brevlon {

QDateTime utc_now() {
    if (TimeSource* source = TimeSource::installed())
        return source->now_utc();
    return QDateTime::currentDateTimeUtc();
}

QString to_db_text(const QDateTime& value) {
    const QDateTime utc = value.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // The digit writer below has room for four year digits and no sign, so other years go through
    // the slower pattern.
    if (!utc.isValid() || date.year() < 0 || date.year() > 9999)
        return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("000");
    // Written digit by digit: this runs for every time of every row written,
    // and formatting through a pattern costs more than the insert itself.
    QString out(26, Qt::Uninitialized);
    QChar* p = out.data();
    // Fills its digits from the right, so 7 in two places becomes "07", then moves p past them. A
    // zero separator writes nothing, and the pieces must add up to the 26 characters allocated.
    const auto put = [&p](int number, int digits, char after) {
        for (int i = digits - 1; i >= 0; --i) {
            p[i] = QLatin1Char(char('0' + number % 10));
            number /= 10;
        }
        p += digits;
        if (after)
            *p++ = QLatin1Char(after);
    };
    put(date.year(), 4, '-');
    put(date.month(), 2, '-');
    put(date.day(), 2, ' ');
    put(time.hour(), 2, ':');
    put(time.minute(), 2, ':');
    put(time.second(), 2, '.');
    put(time.msec(), 3, 0);
    put(0, 3, 0);
    return out;
}

std::optional<QDateTime> from_db_text(const QString& text) {
    // Hand-parsed: this runs for every timestamp of every row read.
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    const auto digits = [&](qsizetype at, int count, int* out) {
        if (at + count > n)
            return false;
        int v = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = t.at(at + i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            v = v * 10 + (c.unicode() - '0');
        }
        *out = v;
        return true;
    };
    int year, month, day, hour, minute, second = 0, msec = 0;
    // The shortest form is "2025-12-23 14:05", 16 characters; checking n first keeps the fixed
    // positions in bounds.
    if (n < 16 || !digits(0, 4, &year) || t.at(4) != QLatin1Char('-') || !digits(5, 2, &month) ||
        t.at(7) != QLatin1Char('-') || !digits(8, 2, &day) ||
        (t.at(10) != QLatin1Char(' ') && t.at(10) != QLatin1Char('T')) || !digits(11, 2, &hour) ||
        t.at(13) != QLatin1Char(':') || !digits(14, 2, &minute))
        return std::nullopt;
    qsizetype at = 16;
    if (at < n) {
        if (t.at(at) != QLatin1Char(':') || !digits(at + 1, 2, &second))
            return std::nullopt;
        at += 3;
        if (at < n) {
            if (t.at(at) != QLatin1Char('.'))
                return std::nullopt;
            ++at;
            const qsizetype frac_start = at;
            int scale = 100;
            while (at < n && t.at(at).isDigit()) {
                // The first three digits weigh 100, 10 and 1, so ".5" gives 500 and ".123456"
                // gives 123; later digits are only stepped over.
                if (at - frac_start < 3)
                    msec += (t.at(at).unicode() - '0') * scale, scale /= 10;
                ++at;
            }
            // One to nine fraction digits must run to the end, so a trailing zone such as "Z" is
            // refused.
            if (at == frac_start || at != n || at - frac_start > 9)
                return std::nullopt;
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // The digit checks let month 13 or hour 25 through; they are refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString to_iso_text(const QDateTime& value) {
    const QDateTime utc = value.toUTC();
    QString out = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // 7 ms becomes ".007000".
    if (utc.time().msec() != 0)
        out += QStringLiteral(".") + QStringLiteral("%1").arg(utc.time().msec(), 3, 10, QLatin1Char('0')) +
               QStringLiteral("000");
    return out;
}

} // namespace brevlon
