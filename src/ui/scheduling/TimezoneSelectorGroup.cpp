/*
 * Puts a TimezoneSelector into a titled box: the constructor passes both display options through,
 * adds the selector as a child and re-emits its zone changes as the box's own.
 */
#include "ui/scheduling/TimezoneSelectorGroup.h"

#include <QVBoxLayout>

namespace brevlon {

TimezoneSelectorGroup::TimezoneSelectorGroup(const QString& title, bool show_current_time, bool group_by_region,
                                             QWidget* parent)
    : QGroupBox(title, parent), selector_(new TimezoneSelector(show_current_time, group_by_region, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(selector_);
    connect(selector_, &TimezoneSelector::timezone_changed, this, &TimezoneSelectorGroup::timezone_changed);
}

} // namespace brevlon
