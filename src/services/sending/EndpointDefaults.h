#pragma once

#include "services/sending/EndpointOverrides.h"

namespace brevlon {

// The endpoints that windows built without explicit overrides use (the
// settings page's connection tests). The application never sets them, so
// the providers' public endpoints apply; test runs point them at local
// servers before any window exists.
class EndpointDefaults {
  public:
    static EndpointOverrides get();
    static void set(const EndpointOverrides& overrides);
};

} // namespace brevlon
