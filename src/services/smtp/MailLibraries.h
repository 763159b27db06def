#pragma once

namespace brevlon {

// Process-wide set-up of the mail libraries (libcurl's global state). Call
// once at start-up before any other thread runs; later calls do nothing.
class MailLibraries {
  public:
    static void initialize();
};

} // namespace brevlon
