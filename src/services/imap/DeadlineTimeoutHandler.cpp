#include "services/imap/DeadlineTimeoutHandler.h"

namespace brevlon {

bool DeadlineTimeoutHandler::isTimeOut() {
    return state_->deadline.hasExpired() || (state_->cancel && state_->cancel->load());
}

bool DeadlineTimeoutHandler::handleTimeOut() {
    if (state_->cancel && state_->cancel->load())
        state_->cancelled = true;
    else
        state_->expired = true;
    // Never extend: the operation ends with the library's time-out error.
    return false;
}

} // namespace brevlon
