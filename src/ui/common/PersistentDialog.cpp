/*
 * Passes the parent and window flags on to its geometry-keeping base.
 */
#include "ui/common/PersistentDialog.h"

namespace brevlon {

PersistentDialog::PersistentDialog(QWidget* parent, Qt::WindowFlags flags)
    : WithGeometryPersistence<QDialog>(parent, flags) {}

} // namespace brevlon
