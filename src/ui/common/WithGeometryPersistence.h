#pragma once

#include "ui/common/GeometryPersistenceMixin.h"

namespace brevlon {

// A Qt dialog class (QDialog, QWizard, ...) whose single exit, done(), saves
// the geometry first; accept, reject and closing all pass through it.
template <class DialogBase> class WithGeometryPersistence : public DialogBase, public GeometryPersistenceMixin {
  public:
    using DialogBase::DialogBase;

    void done(int result) override {
        _save_geometry();
        DialogBase::done(result);
    }
};

} // namespace brevlon
