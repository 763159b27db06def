#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

namespace brevlon {

class Session;

// How one opening of the send dialog ended.
struct SendLaunchOutcome {
    bool campaign_found = false;
    bool completed = false; // a send ran to its end
    bool success = false;   // something was sent and nothing failed
};

// Opens the send dialog for a stored campaign as the main window's Send and
// the editor's Send Now do: the configured provider's sender and rate limiter
// (none when it is not set up, so the dialog refuses), the campaign's segment.
class SendDialogLauncher {
  public:
    using CompletionHandler = std::function<void(qint64 campaign_id, bool success)>;

    // Modal; returns when the dialog has closed. A missing campaign gives the
    // warning "Campaign Not Found". on_completed runs as soon as a send ends,
    // while the result page is still open.
    static SendLaunchOutcome run(Session& session, qint64 campaign_id, QWidget* parent,
                                 const CompletionHandler& on_completed = {});
};

} // namespace brevlon
