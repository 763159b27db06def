#pragma once

#include "ui/common/HelpButtonMixin.h"

#include <QEvent>

namespace brevlon {

// A Qt dialog class that opens its help context when What's-This mode is
// entered; every other event takes the normal route.
template <class DialogBase> class WithContextHelp : public DialogBase, public HelpButtonMixin {
  public:
    using DialogBase::DialogBase;

  protected:
    bool event(QEvent* event) override {
        if (handle_help_event(event))
            return true;
        return DialogBase::event(event);
    }
};

} // namespace brevlon
