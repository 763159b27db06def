#pragma once

#include "services/imap/DeadlineTimeoutHandler.h"

namespace brevlon {

// Hands every connection of one store the same deadline.
class DeadlineTimeoutHandlerFactory : public vmime::net::timeoutHandlerFactory {
  public:
    explicit DeadlineTimeoutHandlerFactory(std::shared_ptr<DeadlineTimeoutHandler::State> state)
        : state_(std::move(state)) {}

    vmime::shared_ptr<vmime::net::timeoutHandler> create() override {
        return vmime::make_shared<DeadlineTimeoutHandler>(state_);
    }

  private:
    std::shared_ptr<DeadlineTimeoutHandler::State> state_;
};

} // namespace brevlon
