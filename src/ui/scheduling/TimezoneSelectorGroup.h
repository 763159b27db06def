/*
 * Forwards zone reads, changes and time refreshes to one inner TimezoneSelector, so the box holds
 * no zone of its own.
 */
#pragma once

#include "ui/scheduling/TimezoneSelector.h"

#include <QGroupBox>

namespace brevlon {

// A TimezoneSelector in a titled group box.
class TimezoneSelectorGroup : public QGroupBox {
    Q_OBJECT

  public:
    explicit TimezoneSelectorGroup(const QString& title = QStringLiteral("Timezone"), bool show_current_time = true,
                                   bool group_by_region = false, QWidget* parent = nullptr);

    TimezoneSelector* selector() const { return selector_; }
    QString timezone() const { return selector_->timezone(); }
    // Emits timezone_changed only when the selection moves; an invalid, unlisted or already
    // selected zone gives no signal.
    void set_timezone(const QString& id) { selector_->set_timezone(id); }
    void refresh_time_display() { selector_->refresh_time_display(); }

  signals:
    void timezone_changed(const QString& id);

  private:
    TimezoneSelector* selector_;
};

} // namespace brevlon
