/*
 * Copies the method, provider and mailbox into a plain struct, turning the stored provider text
 * into a ProviderKind on the way.
 */
#include "services/UnsubscribeSettings.h"

#include "services/SettingsManager.h"

namespace brevlon {

UnsubscribeSettings UnsubscribeSettings::read(const SettingsManager& settings) {
    UnsubscribeSettings out;
    out.method = settings.get_unsubscribe_method();
    out.provider = provider_kind_from_value(settings.get_email_provider());
    out.mailbox = settings.get_unsubscribe_email();
    return out;
}

} // namespace brevlon
