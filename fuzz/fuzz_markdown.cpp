// The user guide's and the release notes' Markdown renderers.
#include "FuzzSupport.h"
#include "ui/help/HelpMarkdown.h"
#include "ui/help/ReleaseNotes.h"

using namespace brevlon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_logging();
    if (size == 0)
        return 0;
    // The empty check above must come first: this reads the byte at index 0, and size - 1 would
    // wrap around for a size of 0.
    const QString markdown = QString::fromUtf8(fuzz::bytes(data + 1, size - 1));
    // An odd first byte picks the release notes, an even one the help renderers.
    if (data[0] & 1) {
        ReleaseNotes::to_html(markdown);
    } else {
        HelpMarkdown::to_html(markdown);
        HelpMarkdown::page(markdown.left(4096));
    }
    return 0;
}
