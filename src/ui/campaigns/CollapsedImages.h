#pragma once

#include <QString>

namespace brevlon {

// A readable copy of HTML whose embedded images are base64 data URIs: each
// such src value becomes "[BASE64 PNG ~2KB]". Only for reading; the full
// HTML stays what is saved and previewed.
QString collapse_embedded_images(const QString& html);

// "2KB" above 1024 bytes (whole kilobytes, rounded down), else "750B".
QString collapsed_size_text(qint64 bytes);

} // namespace brevlon
