#include "repositories/SubscriberExportQuery.h"

#include "database/Session.h"
#include "repositories/SubscriberRepository.h"

namespace brevlon {

QString SubscriberExportQuery::where(Which which) {
    switch (which) {
    case Which::CONSENTED:
        return QStringLiteral(" WHERE ") + SubscriberRepository::CONSENTED_WHERE;
    case Which::UNCONSENTED:
        return QStringLiteral(" WHERE NOT (") + SubscriberRepository::CONSENTED_WHERE + QStringLiteral(")");
    case Which::ALL:
        break;
    }
    return QString();
}

qint64 SubscriberExportQuery::count(Which which) {
    return session_.scalar(QStringLiteral("SELECT COUNT(*) FROM subscribers") + where(which)).toLongLong();
}

void SubscriberExportQuery::for_each(Which which, const std::function<bool(const Subscriber&)>& visit) {
    visit_rows(session_.query(QStringLiteral("SELECT id, created_at, updated_at, %1 FROM subscribers%2 ORDER BY id")
                                  .arg(Subscriber::columns().join(QStringLiteral(", ")), where(which))),
               visit);
}

void SubscriberExportQuery::for_each_row(Which which, const std::function<bool(const Statement&)>& visit) {
    Statement row = session_.query(
        QStringLiteral("SELECT %1 FROM subscribers%2 ORDER BY id").arg(QLatin1String(ROW_COLUMNS), where(which)));
    while (row.next()) {
        if (!visit(row))
            return;
    }
}

void SubscriberExportQuery::for_each(const SubscriberSelection& selection,
                                     const std::function<bool(const Subscriber&)>& visit) {
    QVariantList params;
    const QString condition = selection.where(params);
    visit_rows(
        session_.query(QStringLiteral("SELECT id, created_at, updated_at, %1 FROM subscribers WHERE %2 ORDER BY id")
                           .arg(Subscriber::columns().join(QStringLiteral(", ")), condition),
                       params),
        visit);
}

void SubscriberExportQuery::visit_rows(Statement row, const std::function<bool(const Subscriber&)>& visit) {
    while (row.next()) {
        Subscriber subscriber;
        subscriber.load_common(row);
        subscriber.load_columns(row, 3);
        if (!visit(subscriber))
            return;
    }
}

} // namespace brevlon
