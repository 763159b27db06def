#pragma once

#include "ui/help/TooltipContent.h"

#include <QList>

namespace brevlon {

// The tooltips used when no tooltip file is installed. Texts that name a
// key name the key the application really binds.
const QList<TooltipContent>& builtin_tooltips();

} // namespace brevlon
