/*
 * Defines the statuses of a single delivery, their stored names and the moves between them. The
 * usual path is queued, sent, delivered, opened, clicked, and DeliveryLog enforces it through the
 * table. An empty row is what makes a status final.
 */
#pragma once

#include "models/EnumValues.h"

#include <map>
#include <vector>

namespace brevlon {

enum class DeliveryStatus { QUEUED, SENT, DELIVERED, BOUNCED, OPENED, CLICKED, FAILED, UNSUBSCRIBED };

template <> struct EnumInfo<DeliveryStatus> {
    // Names follow enumerator order: BOUNCED is value 3 and names[3] is "bounced". Inserting a
    // status in one list only would shift the pairs after it.
    static constexpr std::array<const char*, 8> names{"queued", "sent",    "delivered", "bounced",
                                                      "opened", "clicked", "failed",    "unsubscribed"};
};

// Which statuses a delivery log may move to; bounced, failed and unsubscribed are final.
inline const std::map<DeliveryStatus, std::vector<DeliveryStatus>> VALID_DELIVERY_TRANSITIONS{
    {DeliveryStatus::QUEUED, {DeliveryStatus::SENT, DeliveryStatus::FAILED}},
    {DeliveryStatus::SENT, {DeliveryStatus::DELIVERED, DeliveryStatus::BOUNCED, DeliveryStatus::FAILED}},
    {DeliveryStatus::DELIVERED, {DeliveryStatus::OPENED, DeliveryStatus::UNSUBSCRIBED}},
    {DeliveryStatus::OPENED, {DeliveryStatus::CLICKED, DeliveryStatus::UNSUBSCRIBED}},
    {DeliveryStatus::CLICKED, {DeliveryStatus::UNSUBSCRIBED}},
    {DeliveryStatus::BOUNCED, {}},
    {DeliveryStatus::FAILED, {}},
    {DeliveryStatus::UNSUBSCRIBED, {}},
};

} // namespace brevlon
