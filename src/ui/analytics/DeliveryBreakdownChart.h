#pragma once

#include "ui/analytics/PieChartWidget.h"

namespace brevlon {

// A campaign's messages by outcome as a pie: delivered, bounced, dropped,
// deferred and spam reports, each only when above zero, with percentages.
class DeliveryBreakdownChart : public PieChartWidget {
    Q_OBJECT

  public:
    explicit DeliveryBreakdownChart(QWidget* parent = nullptr);

    void set_delivery_data(qint64 delivered, qint64 bounced = 0, qint64 dropped = 0, qint64 deferred = 0,
                           qint64 spam = 0);
};

} // namespace brevlon
