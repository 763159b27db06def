#pragma once

#include <QObject>

class QWidget;

namespace brevlon {

// Makes Tab leave a date or time field at once. Such fields otherwise spend
// one Tab press per section (year, month, day, hour, minute) before the
// focus moves on; the arrow keys still move between the sections.
class SingleTabStop : public QObject {
    Q_OBJECT

  public:
    // The filter belongs to `field`.
    static void install(QWidget* field);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit SingleTabStop(QObject* parent) : QObject(parent) {}
};

} // namespace brevlon
