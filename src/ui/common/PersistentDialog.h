#pragma once

#include "ui/common/WithGeometryPersistence.h"

#include <QDialog>

namespace brevlon {

// A dialog that remembers its geometry and does nothing else.
class PersistentDialog : public WithGeometryPersistence<QDialog> {
    Q_OBJECT

  public:
    explicit PersistentDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace brevlon
