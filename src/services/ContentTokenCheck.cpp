/*
 * Collects the content tokens of a campaign that still have no value, in two passes that share one
 * list: first tokens still written in the subject or body, then tokens of the built-in template
 * whose stored value is blank. The second pass is dropped, keeping what the first found, when the
 * content data is empty or unreadable or names no known template.
 */
#include "services/ContentTokenCheck.h"

#include "services/CampaignContentData.h"
#include "services/TokenSyntax.h"
#include "services/sending/SendTimeTokens.h"
#include "templates/BuiltinTemplates.h"

namespace brevlon {

QStringList ContentTokenCheck::unfilled(const QString& subject, const QString& body, const QString& content_data) {
    QStringList names;
    // Both passes go through here, so send-time tokens and repeats are filtered in one place and
    // first-seen order is kept.
    const auto add = [&names](const QString& name) {
        if (!SendTimeTokens::SYSTEM_TOKENS.contains(name) && !names.contains(name))
            names << name;
    };
    for (const QString& text : {subject, body})
        for (const QString& name : TokenSyntax::extract(text))
            add(name);
    if (content_data.isEmpty())
        return names;
    const std::optional<CampaignContentData> data = CampaignContentData::parse(content_data);
    if (!data)
        return names;
    const std::optional<QVariantMap> tmpl = get_template_by_name(data->template_name);
    if (!tmpl)
        return names;
    // An empty field leaves nothing in the body, so only the editor state shows it.
    for (const QString& key :
         {QStringLiteral("html_body"), QStringLiteral("subject_template"), QStringLiteral("preview_text")})
        for (const QString& name : TokenSyntax::extract(tmpl->value(key).toString()))
            if (data->token_values.value(name).trimmed().isEmpty())
                add(name);
    return names;
}

QString ContentTokenCheck::describe(const QStringList& names) {
    QStringList shown;
    for (const QString& name : names)
        shown << TokenSyntax::token(name);
    return shown.join(QStringLiteral(", "));
}

} // namespace brevlon
