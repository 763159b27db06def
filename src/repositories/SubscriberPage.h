#pragma once

#include "repositories/SubscriberData.h"

#include <QList>

namespace brevlon {

// The rows of one page of the subscriber list and the number of rows over all pages.
struct SubscriberPage {
    QList<SubscriberData> rows;
    qint64 total = 0;
};

} // namespace brevlon
