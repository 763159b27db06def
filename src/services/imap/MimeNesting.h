#pragma once

#include <QByteArray>

namespace brevlon {

// How deeply the multipart bodies of a raw message nest, found by a flat
// scan of its boundary lines. The mail library parses one level per call,
// recursively (thousands of levels take seconds and then crash), so this
// runs first and a message nested too deeply is never handed to it.
class MimeNesting {
  public:
    // The depth (1 for a single-part message), or limit + 1 as soon as the
    // scan passes the limit.
    static int depth(const QByteArray& raw, int limit);
};

} // namespace brevlon
