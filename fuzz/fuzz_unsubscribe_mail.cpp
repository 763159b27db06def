// One raw mail from the unsubscribe folder, as the scanner fetches it.
#include "FuzzSupport.h"
#include "services/imap/MimeNesting.h"
#include "services/imap/UnsubscribeMessage.h"
#include "services/imap/UnsubscribeScanner.h"

using namespace brevlon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_logging();
    const QByteArray raw = fuzz::bytes(data, size);
    const int max_nesting = UnsubscribeScanRequest().max_nesting;
    MimeNesting::depth(raw, max_nesting);
    const UnsubscribeMessage message = UnsubscribeMessage::parse(raw, max_nesting);
    UnsubscribeMessage::is_request_subject(message.subject);
    return 0;
}
