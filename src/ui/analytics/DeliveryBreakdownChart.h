#pragma once

#include <QChartView>
#include <QList>
#include <QPair>

class QPieSeries;

namespace brevlon {

// A campaign's messages by outcome as a pie: delivered, bounced, dropped,
// deferred and spam reports, each only when above zero, with percentages.
class DeliveryBreakdownChart : public QChartView {
    Q_OBJECT

  public:
    explicit DeliveryBreakdownChart(QWidget* parent = nullptr);

    void set_delivery_data(qint64 delivered, qint64 bounced = 0, qint64 dropped = 0, qint64 deferred = 0,
                           qint64 spam = 0);
    // (label, percentage text) of each slice, in order; empty without data.
    QList<QPair<QString, QString>> slices() const;
    void apply_theme();

  private:
    QPieSeries* series_ = nullptr;
};

} // namespace brevlon
