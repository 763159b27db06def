/*
 * Translates a segment's rules into one WHERE clause over the subscribers table and runs it as a
 * select or a count. for_segment turns a rule into a column, a condition text and bound values,
 * then joins the conditions with AND or OR. Placeholders are positional, so the values must be
 * collected in exactly the order of the question marks. Both statements share the same clause and
 * values, and a query without conditions has no WHERE and covers the whole table.
 */
#include "services/segmentation/SubscriberQuery.h"

#include "database/Session.h"
#include "services/segmentation/RuleComparator.h"
#include "services/segmentation/RuleValue.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <stdexcept>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("services.segmentation.rule_engine"));

namespace {

// Complete conditions that need neither column nor value. Under AND, kFalse leaves nobody; under
// OR, it adds nobody.
const QString kFalse = QStringLiteral("0 = 1");
const QString kTrue = QStringLiteral("1 = 1");

// Column names are spliced into the SQL text, since a placeholder cannot stand for one, so they
// come from this fixed list and not from the rule's own text. Other fields give none, and
// for_segment passes over them.
std::optional<QString> column_of(const std::optional<SegmentField>& field) {
    if (!field)
        return std::nullopt;
    switch (*field) {
    case SegmentField::EMAIL:
        return QStringLiteral("email");
    case SegmentField::NAME:
        return QStringLiteral("name");
    case SegmentField::CONSENT_GIVEN:
        return QStringLiteral("consent_given");
    case SegmentField::CONSENT_DATE:
        return QStringLiteral("consent_date");
    case SegmentField::CREATED_AT:
        return QStringLiteral("created_at");
    case SegmentField::UPDATED_AT:
        return QStringLiteral("updated_at");
    default:
        return std::nullopt;
    }
}

// Converts a value to the form it is compared in: booleans as 1 or 0, matching the tests for
// IS_TRUE and IS_FALSE, and times through to_db_text, the same conversion days_bound uses.
QVariant bound(const RuleValue& v) {
    switch (v.kind()) {
    case RuleValue::Kind::Null:
        return QVariant();
    case RuleValue::Kind::Bool:
        return QVariant(v.as_bool() ? 1 : 0);
    case RuleValue::Kind::Int:
        return QVariant(static_cast<qlonglong>(v.as_int()));
    case RuleValue::Kind::Real:
        return QVariant(v.as_real());
    case RuleValue::Kind::DateTime:
        return QVariant(to_db_text(v.as_date_time()));
    default:
        return QVariant(v.text_form());
    }
}

// One condition for one rule, or an empty text for none. Values that the
// in-memory comparison could not use give a condition that holds for nobody.
QString condition(const QString& col, SegmentOperator op, const RuleValue& value, const QDateTime& now,
                  QVariantList& params) {
    // Ignores case by lowering both sides: the column in SQL, the pattern through lower_text.
    // CONTAINS with "Ann" on name gives lower(name) LIKE ? and the value %ann%. A null value adds
    // no parameter, because the constant returned has no question mark.
    const auto like = [&](const QString& pattern, bool negate) {
        if (value.is_null())
            return negate ? kTrue : kFalse;
        params << pattern;
        return QStringLiteral("%1lower(%2) LIKE ?").arg(negate ? QStringLiteral("NOT ") : QString(), col);
    };
    const auto compare = [&](const char* sign) {
        params << bound(value);
        return QStringLiteral("%1 %2 ?").arg(col, QLatin1String(sign));
    };
    // Text is parsed to a time first, so that it is bound in the same form as other times; other
    // kinds are bound as they are.
    const auto date_bound = [&](const char* sign) {
        const RuleValue v = value.kind() == RuleValue::Kind::Text
                                ? RuleValue::date_time(RuleComparator::parse_date(value.as_text()))
                                : value;
        params << bound(v);
        return QStringLiteral("%1 %2 ?").arg(col, QLatin1String(sign));
    };
    // The limit is now minus the given days: at noon on the 31st, 30 days gives noon on the 1st.
    // IN_LAST_DAYS includes that moment and NOT_IN_LAST_DAYS takes what lies before it. A null
    // value matches nobody for either operator.
    const auto days_bound = [&](const char* sign) {
        if (value.is_null())
            return kFalse;
        params << to_db_text(now.addDays(-RuleComparator::whole_days(value)));
        return QStringLiteral("%1 %2 ?").arg(col, QLatin1String(sign));
    };
    // A value that is not a list gives no condition. An empty list is answered with a constant, as
    // standard SQL has no empty IN list: nobody is in it, everybody is outside it. Three items
    // give IN (?, ?, ?) with three values.
    const auto list = [&](bool negate) {
        if (value.kind() != RuleValue::Kind::List)
            return QString();
        if (value.items().empty())
            return negate ? kTrue : kFalse;
        QStringList marks;
        for (const RuleValue& item : value.items()) {
            params << bound(item);
            marks << QStringLiteral("?");
        }
        return QStringLiteral("%1 %2IN (%3)").arg(col, negate ? QStringLiteral("NOT ") : QString(), marks.join(", "));
    };

    switch (op) {
    case SegmentOperator::EQUALS:
        // In SQL a comparison with NULL by = or <> is not true for a row, so null values need IS
        // NULL and IS NOT NULL.
        return value.is_null() ? col + QStringLiteral(" IS NULL") : compare("=");
    case SegmentOperator::NOT_EQUALS:
        return value.is_null() ? col + QStringLiteral(" IS NOT NULL") : compare("<>");
    case SegmentOperator::CONTAINS:
        return like(QLatin1Char('%') + value.lower_text() + QLatin1Char('%'), false);
    case SegmentOperator::NOT_CONTAINS:
        return like(QLatin1Char('%') + value.lower_text() + QLatin1Char('%'), true);
    case SegmentOperator::STARTS_WITH:
        return like(value.lower_text() + QLatin1Char('%'), false);
    case SegmentOperator::ENDS_WITH:
        return like(QLatin1Char('%') + value.lower_text(), false);
    case SegmentOperator::IS_EMPTY:
        return QStringLiteral("%1 IS NULL OR %1 = ''").arg(col);
    case SegmentOperator::IS_NOT_EMPTY:
        return QStringLiteral("%1 IS NOT NULL AND %1 <> ''").arg(col);
    case SegmentOperator::GREATER_THAN:
        return compare(">");
    case SegmentOperator::LESS_THAN:
        return compare("<");
    case SegmentOperator::GREATER_OR_EQUAL:
        return compare(">=");
    case SegmentOperator::LESS_OR_EQUAL:
        return compare("<=");
    case SegmentOperator::BETWEEN:
        // Needs exactly two items, otherwise the rule gives no condition. They are bound in list
        // order, lower bound first, and both ends are included.
        if (value.kind() != RuleValue::Kind::List || value.items().size() != 2)
            return QString();
        params << bound(value.items()[0]) << bound(value.items()[1]);
        return QStringLiteral("%1 BETWEEN ? AND ?").arg(col);
    case SegmentOperator::BEFORE:
        return date_bound("<");
    case SegmentOperator::AFTER:
        return date_bound(">");
    case SegmentOperator::IN_LAST_DAYS:
        return days_bound(">=");
    case SegmentOperator::NOT_IN_LAST_DAYS:
        return days_bound("<");
    case SegmentOperator::IS_TRUE:
        return col + QStringLiteral(" = 1");
    case SegmentOperator::IS_FALSE:
        return col + QStringLiteral(" = 0");
    case SegmentOperator::IN_LIST:
        return list(false);
    case SegmentOperator::NOT_IN_LIST:
        return list(true);
    }
    return QString();
}

QString columns_sql() {
    // The three leading columns must stay in front, because fetch reads the subscriber's own
    // columns from index 3 on.
    return QStringLiteral("id, created_at, updated_at, ") + Subscriber::columns().join(QStringLiteral(", "));
}

} // namespace

// The caller supplies now, so day rules within one query are measured from the same moment.
SubscriberQuery SubscriberQuery::for_segment(const Segment& segment, const QDateTime& now) {
    SubscriberQuery query;
    QStringList conditions;
    for (const SegmentRule& rule : segment.rules()) {
        const std::optional<QString> col = column_of(rule.get_field());
        if (!col) {
            logger.warning(QStringLiteral("Rule field %1 not supported in SQL query").arg(rule.field()));
            continue;
        }
        const std::optional<SegmentOperator> op = rule.get_operator();
        if (!op) {
            logger.warning(QStringLiteral("Unknown operator: %1").arg(rule.op()));
            continue;
        }
        // Collected separately for this rule and added to the query along with its condition, so a
        // failed rule leaves no stray values behind.
        QVariantList params;
        QString cond;
        try {
            cond = condition(*col, *op, RuleValue::from_json(rule.get_value()), now, params);
        } catch (const std::exception& e) {
            logger.warning(QStringLiteral("Rule %1 matches nobody in SQL query: %2")
                               .arg(rule.id().value_or(-1))
                               .arg(QString::fromUtf8(e.what())));
            cond = kFalse;
            // Some values may have been added before the exception, and kFalse has no placeholder
            // to take them.
            params.clear();
        }
        if (cond.isEmpty())
            continue;
        // The brackets keep a condition with its own OR intact when joined, as in (name IS NULL OR
        // name = '') AND (consent_given = 1).
        conditions << QStringLiteral("(") + cond + QStringLiteral(")");
        query.params_ += params;
    }
    // Just the exact text "or" selects OR; other texts are joined with AND.
    const bool any = segment.combine_operator() == QLatin1String("or");
    query.where_ = conditions.join(any ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
    return query;
}

QString SubscriberQuery::select_sql() const {
    QString sql = QStringLiteral("SELECT %1 FROM subscribers").arg(columns_sql());
    if (!where_.isEmpty())
        sql += QStringLiteral(" WHERE ") + where_;
    // Id order matches the order in which the engine visits subscribers.
    return sql + QStringLiteral(" ORDER BY id");
}

QString SubscriberQuery::count_sql() const {
    QString sql = QStringLiteral("SELECT COUNT(*) FROM subscribers");
    if (!where_.isEmpty())
        sql += QStringLiteral(" WHERE ") + where_;
    return sql;
}

std::vector<Subscriber> SubscriberQuery::fetch(Session& session) const {
    std::vector<Subscriber> out;
    for (Statement row = session.query(select_sql(), params_); row.next();) {
        Subscriber s;
        s.load_common(row);
        // Index 3 skips id, created_at and updated_at; it has to change together with columns_sql.
        s.load_columns(row, 3);
        out.push_back(std::move(s));
    }
    return out;
}

qint64 SubscriberQuery::count(Session& session) const {
    return session.scalar(count_sql(), params_).toLongLong();
}

} // namespace brevlon
