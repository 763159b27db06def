#pragma once

#include <QObject>

class QWidget;

namespace brevlon {

// Keeps the mouse wheel from changing spin boxes and drop-downs that the
// pointer merely passes over while the page scrolls: they take the wheel
// only once they have the focus; until then it scrolls what holds them.
class WheelGuard : public QObject {
    Q_OBJECT

  public:
    // Guards every spin box and drop-down under `root` (built by then); the
    // guard belongs to `root`.
    static void install(QWidget* root);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit WheelGuard(QObject* parent) : QObject(parent) {}
};

} // namespace brevlon
