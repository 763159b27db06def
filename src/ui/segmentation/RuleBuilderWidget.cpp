/*
 * Edits one segment rule as a field, an operator and a value. The field decides which operators
 * are offered, and the two together decide whether a text box, a number box or no input shows, so
 * on_field_changed() ends in on_operator_changed(). set_rule() loads a rule in that order, while
 * get_value(), to_dict() and problem() read it back from the widgets, which hold the whole state.
 */
#include "ui/segmentation/RuleBuilderWidget.h"

#include "ui/segmentation/RuleChoices.h"
#include "ui/theme/ThemeManager.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

namespace brevlon {

using RuleChoices::ValueInput;

namespace {

constexpr double MAX_NUMBER = 999999;

// ISO 8601 date or date-time without a zone designator: what the engine can compare.
bool is_plain_iso_date(const QString& text) {
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d{2}(:?\\d{2})?)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString t = text.trimmed();
    // Only a text of ten characters is taken as a bare date; a longer one must pass the time and
    // zone checks below.
    if (t.size() == 10 && QDate::fromString(t, Qt::ISODate).isValid())
        return true;
    const qsizetype time_at = t.indexOf(QRegularExpression(QStringLiteral("[T ]")));
    // Without a separator there is no time part, and a bare date has been dealt with above. A time
    // such as 12:30Z or 12:30+02:00 is turned down for its zone.
    if (time_at < 0 || zone.match(t.mid(time_at)).hasMatch())
        return false;
    QString iso = t;
    iso[time_at] = QLatin1Char('T');
    return QDateTime::fromString(iso, Qt::ISODateWithMs).isValid() || QDateTime::fromString(iso, Qt::ISODate).isValid();
}

} // namespace

RuleBuilderWidget::RuleBuilderWidget(QWidget* parent, bool show_remove_button) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    field_box_ = new QComboBox(this);
    field_box_->setMinimumWidth(scaled(150));
    for (SegmentField field : RuleChoices::fields())
        field_box_->addItem(RuleChoices::field_label(field), static_cast<int>(field));
    operator_box_ = new QComboBox(this);
    operator_box_->setMinimumWidth(scaled(150));
    text_input_ = new QLineEdit(this);
    text_input_->setPlaceholderText(QStringLiteral("Value..."));
    text_input_->setMinimumWidth(scaled(150));
    number_input_ = new QDoubleSpinBox(this);
    number_input_->setRange(0, MAX_NUMBER);
    number_input_->setDecimals(0);
    number_input_->setMinimumWidth(scaled(100));
    number_input_->hide();
    layout->addWidget(field_box_);
    layout->addWidget(operator_box_);
    layout->addWidget(text_input_);
    layout->addWidget(number_input_);
    if (show_remove_button) {
        remove_button_ = new QPushButton(QStringLiteral("X"), this);
        remove_button_->setMaximumWidth(scaled(30));
        remove_button_->setToolTip(QStringLiteral("Remove this rule"));
        layout->addWidget(remove_button_);
        connect(remove_button_, &QPushButton::clicked, this, &RuleBuilderWidget::remove_requested);
    }
    layout->addStretch();

    // Fills the operator list and picks the input before the signals are connected, so
    // construction emits no changed().
    on_field_changed();
    // The dependent widgets are updated first, so a listener to changed() reads a field and an
    // operator that belong together.
    connect(field_box_, &QComboBox::currentIndexChanged, this, [this] {
        on_field_changed();
        emit changed();
    });
    connect(operator_box_, &QComboBox::currentIndexChanged, this, [this] {
        on_operator_changed();
        emit changed();
    });
    connect(text_input_, &QLineEdit::textChanged, this, &RuleBuilderWidget::changed);
    connect(number_input_, &QDoubleSpinBox::valueChanged, this, &RuleBuilderWidget::changed);
}

std::optional<SegmentField> RuleBuilderWidget::get_field() const {
    const QVariant data = field_box_->currentData();
    return data.isValid() ? std::optional<SegmentField>(static_cast<SegmentField>(data.toInt())) : std::nullopt;
}

std::optional<SegmentOperator> RuleBuilderWidget::get_operator() const {
    const QVariant data = operator_box_->currentData();
    return data.isValid() ? std::optional<SegmentOperator>(static_cast<SegmentOperator>(data.toInt())) : std::nullopt;
}

void RuleBuilderWidget::on_field_changed() {
    const std::optional<SegmentField> field = get_field();
    {
        // Blocked so that clearing and refilling do not run on_operator_changed() on the way and
        // emit extra changed() signals. The new list starts at its first operator, even if it also
        // offers the old one.
        const QSignalBlocker block(operator_box_);
        operator_box_->clear();
        for (SegmentOperator op : RuleChoices::operators_for(field.value_or(SegmentField::EMAIL)))
            operator_box_->addItem(RuleChoices::operator_label(op), static_cast<int>(op));
        operator_box_->setCurrentIndex(0);
    }
    on_operator_changed();
}

void RuleBuilderWidget::on_operator_changed() {
    const std::optional<SegmentField> field = get_field();
    const std::optional<SegmentOperator> op = get_operator();
    const ValueInput input = field && op ? RuleChoices::value_input(*field, *op) : ValueInput::TEXT;
    // Day counts are whole days, whatever the field.
    const bool rate = field && RuleChoices::is_rate(*field) && input == ValueInput::NUMBER &&
                      op != SegmentOperator::IN_LAST_DAYS && op != SegmentOperator::NOT_IN_LAST_DAYS;
    // get_value() and set_rule() read decimals above 0 as the mark of a rate, so this setting must
    // stay in step with them. Tighter limits alter the number held: 250 becomes 100 under the rate
    // maximum, which also emits changed() through valueChanged.
    number_input_->setDecimals(rate ? 2 : 0);
    number_input_->setMaximum(rate ? 100 : MAX_NUMBER);
    number_input_->setSuffix(rate ? QStringLiteral(" %") : QString());
    text_input_->setPlaceholderText(input == ValueInput::DATE ? QStringLiteral("YYYY-MM-DD")
                                                              : QStringLiteral("Value..."));
    text_input_->setVisible(input == ValueInput::TEXT || input == ValueInput::DATE);
    number_input_->setVisible(input == ValueInput::NUMBER);
}

QJsonValue RuleBuilderWidget::get_value() const {
    const std::optional<SegmentField> field = get_field();
    const std::optional<SegmentOperator> op = get_operator();
    if (!field || !op)
        return QJsonValue();
    switch (RuleChoices::value_input(*field, *op)) {
    case ValueInput::NONE:
        return QJsonValue();
    case ValueInput::NUMBER:
        // 12.5 % on screen is returned as 0.125, and set_rule() multiplies by 100 to show it
        // again.
        if (number_input_->decimals() > 0) // a rate, in percent on screen
            return QJsonValue(number_input_->value() / 100.0);
        return QJsonValue(static_cast<qint64>(std::llround(number_input_->value())));
    case ValueInput::TEXT:
    case ValueInput::DATE:
        break;
    }
    return QJsonValue(text_input_->text());
}

void RuleBuilderWidget::set_rule(SegmentField field, SegmentOperator op, const QJsonValue& value) {
    // The field goes first: a new field refills the operator box, so an operator set before it
    // would be lost. changed() can fire at each step.
    const int field_index = field_box_->findData(static_cast<int>(field));
    if (field_index >= 0)
        field_box_->setCurrentIndex(field_index);
    const int op_index = operator_box_->findData(static_cast<int>(op));
    if (op_index >= 0)
        operator_box_->setCurrentIndex(op_index);
    // The combos are silent when an index is already current, so the inputs are set up here in any
    // case, before decimals() is read below.
    on_operator_changed();
    if (value.isNull() || value.isUndefined())
        return;
    const bool number_box = RuleChoices::value_input(field, op) == ValueInput::NUMBER;
    bool numeric = value.isDouble();
    double number = value.toDouble();
    // Accepts a number stored as text, so "30" fills the number box with 30; numeric then tells
    // whether the parse worked.
    if (!numeric && value.isString() && number_box)
        number = value.toString().toDouble(&numeric);
    if (numeric && number_box) {
        number_input_->setValue(number_input_->decimals() > 0 ? number * 100.0 : number);
        return;
    }
    text_input_->setText(value.isString() ? value.toString() : value.toVariant().toString());
}

QVariantMap RuleBuilderWidget::to_dict() const {
    const std::optional<SegmentField> field = get_field();
    const std::optional<SegmentOperator> op = get_operator();
    // Values leave in stored form, a rate of 12.5 % as 0.125; a missing choice keeps its key with
    // an invalid QVariant.
    return {{QStringLiteral("field"), field ? QVariant(enum_value(*field)) : QVariant()},
            {QStringLiteral("operator"), op ? QVariant(enum_value(*op)) : QVariant()},
            {QStringLiteral("value"), get_value().toVariant()}};
}

// Returns an empty text when the rule can be used, which is what is_valid() tests.
QString RuleBuilderWidget::problem() const {
    const std::optional<SegmentField> field = get_field();
    const std::optional<SegmentOperator> op = get_operator();
    if (!field || !op)
        return QStringLiteral("choose a field and an operator");
    switch (RuleChoices::value_input(*field, *op)) {
    case ValueInput::TEXT:
        if (text_input_->text().trimmed().isEmpty())
            return QStringLiteral("enter a value");
        break;
    case ValueInput::DATE:
        if (!is_plain_iso_date(text_input_->text()))
            return QStringLiteral("enter a date as YYYY-MM-DD");
        break;
    // Nothing to check: the spin box keeps its number within its range, and NONE takes no value.
    case ValueInput::NONE:
    case ValueInput::NUMBER:
        break;
    }
    return QString();
}

bool RuleBuilderWidget::is_valid() const {
    return problem().isEmpty();
}

} // namespace brevlon
