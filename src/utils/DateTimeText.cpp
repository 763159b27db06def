#include "utils/DateTimeText.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace brevlon {

QDateTime utc_now() { return QDateTime::currentDateTimeUtc(); }

QString to_db_text(const QDateTime& value) {
    const QDateTime utc = value.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("000");
}

std::optional<QDateTime> from_db_text(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int msec = 0;
    if (!m.captured(7).isEmpty()) msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString to_iso_text(const QDateTime& value) {
    const QDateTime utc = value.toUTC();
    QString out = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (utc.time().msec() != 0) out += QStringLiteral(".") + QStringLiteral("%1").arg(utc.time().msec(), 3, 10, QLatin1Char('0')) + QStringLiteral("000");
    return out;
}

} // namespace brevlon
