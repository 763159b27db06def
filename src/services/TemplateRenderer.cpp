/*
 * Turns templates with tokens into finished subject, HTML body and preview text, and checks
 * templates before use. render_for_subscriber and preview_render only assemble a value map; both
 * pass it to render, which lays it over the renderer's default values and leaves finding and
 * replacing the tokens to TokenSyntax. An unknown token does not stop rendering: it stays in the
 * text, and its name is reported in the result together with a warning.
 */
#include "services/TemplateRenderer.h"

#include "services/TokenSyntax.h"
#include "services/UnsubscribeLink.h"
#include "utils/Logger.h"

#include <QHash>
#include <QRegularExpression>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.template_renderer"));

// render inserts the value under this key unescaped, so whoever supplies it must pass finished
// HTML. Text that comes from a user has to be escaped before it goes in here.
const QString UNSUBSCRIBE_LINKS = QStringLiteral("unsubscribe_links");

// A subject is a header line: a line break in it would start a new header.
QString single_line(QString text) {
    if (text.contains(u'\r') || text.contains(u'\n')) {
        // The pattern takes a whole run of breaks at once, so "A\r\nB" becomes "A B" with one
        // space and not two.
        static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
        text.replace(breaks, QStringLiteral(" "));
    }
    return text;
}

} // namespace

TemplateRenderer::TemplateRenderer(bool escape_html, QVariantMap default_values)
    : escape_html_(escape_html), default_values_(std::move(default_values)) {}

QStringList TemplateRenderer::extract_tokens(const QString& content) {
    return TokenSyntax::extract(content);
}

QString TemplateRenderer::html_escape(const QString& value) {
    // An empty result means that the character is kept as it is; both loops below rely on that.
    const auto reference = [](QChar c) -> QLatin1String {
        switch (c.unicode()) {
        case u'&':
            return QLatin1String("&amp;");
        case u'<':
            return QLatin1String("&lt;");
        case u'>':
            return QLatin1String("&gt;");
        case u'"':
            return QLatin1String("&quot;");
        case u'\'':
            return QLatin1String("&#x27;");
        default:
            return QLatin1String();
        }
    };
    // This index carries over into the second loop, which therefore starts at the first character
    // that needs a reference.
    qsizetype i = 0;
    while (i < value.size() && reference(value[i]).isEmpty())
        ++i;
    if (i == value.size())
        return value; // nothing to escape: share the value
    QString out;
    out.reserve(value.size() + 16);
    // Everything before this index has already been written to out. For "a<b" the loop stops at i
    // = 1, appends "a" and "&lt;" and sets copied to 2; the append after the loop then adds "b".
    qsizetype copied = 0;
    for (; i < value.size(); ++i) {
        const QLatin1String ref = reference(value[i]);
        if (ref.isEmpty())
            continue;
        out.append(QStringView(value).mid(copied, i - copied));
        out.append(ref);
        copied = i + 1;
    }
    // The text after the last replaced character is still outstanding here; without this step it
    // would be lost.
    out.append(QStringView(value).mid(copied));
    return out;
}

// Sorts findings into errors, which make the template invalid, and warnings, which do not. A
// template without a subject or without the compliance tokens can therefore still be valid.
ValidationResult TemplateRenderer::validate_template(const TemplateSource& tmpl) const {
    ValidationResult result;
    if (tmpl.html_body.trimmed().isEmpty())
        result.errors << QStringLiteral("Template HTML body is empty");
    if (tmpl.subject_template.isEmpty())
        result.warnings << QStringLiteral("Template has no default subject line");

    // The compliance tokens are looked for in the body alone; one that stands only in the subject
    // is still listed as missing.
    const QStringList body_tokens = TokenSyntax::extract(tmpl.html_body);
    QStringList missing_compliance;
    for (const char* name : {"unsubscribe_url", "organization_name", "organization_address"})
        if (!body_tokens.contains(QLatin1String(name)))
            missing_compliance << QString::fromLatin1(name);
    if (!missing_compliance.isEmpty())
        result.warnings << QStringLiteral("Missing compliance tokens (recommended): ") +
                               missing_compliance.join(QStringLiteral(", "));

    // Body tokens keep their order and come first; the subject then adds only names that the body
    // lacks, so the list has no duplicates.
    result.required_tokens = body_tokens;
    for (const QString& name : TokenSyntax::extract(tmpl.subject_template))
        if (!result.required_tokens.contains(name))
            result.required_tokens << name;
    // TokenSyntax accepts a name made of underscores alone, so "{{__}}" is a token that gets
    // replaced, yet it is reported as an error here.
    for (const QString& name : std::as_const(result.required_tokens))
        if (!TokenSyntax::has_letter_or_digit(name))
            result.errors << QStringLiteral("Invalid token name: ") + name;

    result.is_valid = result.errors.isEmpty();
    logger.debug(QStringLiteral("Validated template '%1': valid=%2, tokens=%3, errors=%4")
                     .arg(tmpl.name, result.is_valid ? QStringLiteral("true") : QStringLiteral("false"))
                     .arg(result.required_tokens.size())
                     .arg(result.errors.size()));
    return result;
}

RenderResult TemplateRenderer::render(const TemplateSource& tmpl, const QVariantMap& personalizations,
                                      const QString& subject_override) const {
    // The body and preview get escaped values; the subject is plain text and
    // gets them unescaped. The links block is the system's own markup.
    // Defaults first, so that personalizations win on equal names.
    QHash<QString, QString> html_values;
    QHash<QString, QString> text_values;
    html_values.reserve(default_values_.size() + personalizations.size());
    text_values.reserve(default_values_.size() + personalizations.size());
    for (const QVariantMap* values : {&default_values_, &personalizations}) {
        for (auto it = values->constBegin(); it != values->constEnd(); ++it) {
            // A value that QVariant cannot convert becomes empty text. Its key still exists, so
            // the token is replaced by nothing and is not counted as missing.
            const QString text = it.value().toString();
            text_values.insert(it.key(), text);
            // With escaping on, "R&D" is stored as "R&amp;D" here and stays "R&D" in text_values.
            html_values.insert(it.key(), escape_html_ && it.key() != UNSUBSCRIBE_LINKS ? html_escape(text) : text);
        }
    }

    RenderResult result;
    const QString& subject = subject_override.isEmpty() ? tmpl.subject_template : subject_override;
    // The calls share one missing_tokens list, and replace adds a name only if it is not there
    // yet. A token unknown in both body and subject is thus reported once, in the place where the
    // body put it.
    result.html_body = TokenSyntax::replace(tmpl.html_body, html_values, &result.missing_tokens);
    // The line breaks go after the replacement, because the inserted values can contain them as
    // well as the subject template.
    result.subject = single_line(TokenSyntax::replace(subject, text_values, &result.missing_tokens));
    if (!tmpl.preview_text.isEmpty())
        result.preview_text = TokenSyntax::replace(tmpl.preview_text, html_values, &result.missing_tokens);
    if (!result.missing_tokens.isEmpty())
        result.warnings << QStringLiteral("Missing personalizations: ") +
                               result.missing_tokens.join(QStringLiteral(", "));
    return result;
}

RenderResult TemplateRenderer::render_for_subscriber(const TemplateSource& tmpl, const QVariantMap& subscriber_data,
                                                     const QVariantMap& organization_data,
                                                     const QString& unsubscribe_url, const QString& preferences_url,
                                                     const QVariantMap& additional_tokens) const {
    const QString name = subscriber_data.value(QStringLiteral("name")).toString();
    QString first_name = subscriber_data.value(QStringLiteral("first_name")).toString();
    QString last_name = subscriber_data.value(QStringLiteral("last_name")).toString();
    // The full name is split only when there is no first name, and then it supplies both parts:
    // "Mary Ann Smith" gives "Mary" and "Ann Smith". A last_name from the data is replaced in that
    // case, so that the two parts fit together.
    if (first_name.isEmpty() && !name.isEmpty()) {
        QStringList words = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // A name of blanks only yields no words, and takeFirst must not be called on an empty
        // list. Both parts are then empty.
        first_name = words.isEmpty() ? QString() : words.takeFirst();
        last_name = words.join(u' ');
    }

    // These keys are present even when their data is absent, so such a token renders as empty text
    // and does not show up in missing_tokens.
    QVariantMap values{
        {QStringLiteral("name"), name},
        {QStringLiteral("first_name"), first_name},
        {QStringLiteral("last_name"), last_name},
        {QStringLiteral("email"), subscriber_data.value(QStringLiteral("email")).toString()},
        {QStringLiteral("organization_name"), organization_data.value(QStringLiteral("name")).toString()},
        {QStringLiteral("organization_address"), organization_data.value(QStringLiteral("address")).toString()},
        {QStringLiteral("unsubscribe_url"), unsubscribe_url},
        {QStringLiteral("preferences_url"), preferences_url.isEmpty() ? unsubscribe_url : preferences_url},
    };
    // The prefix keeps custom fields apart from the names above: a field "email" becomes
    // "custom_email" and cannot replace the subscriber's address.
    const QVariantMap custom = subscriber_data.value(QStringLiteral("custom_fields")).toMap();
    for (auto it = custom.constBegin(); it != custom.constEnd(); ++it)
        values.insert(QStringLiteral("custom_") + it.key(), it.value().toString());
    // Inserted last, so these replace any value above that has the same name. The values stay as
    // QVariant here; render converts them to text.
    for (auto it = additional_tokens.constBegin(); it != additional_tokens.constEnd(); ++it)
        values.insert(it.key(), it.value());
    return render(tmpl, values);
}

// Builds a complete set of sample values, so that a template can be shown without a subscriber.
// The links are bare fragments such as "#button", which lead to no other page.
RenderResult TemplateRenderer::preview_render(const TemplateSource& tmpl, const QVariantMap& sample_data) const {
    const QString unsubscribe = QStringLiteral("#unsubscribe");
    const QString preferences = QStringLiteral("#preferences");
    QVariantMap values{
        {QStringLiteral("name"), QStringLiteral("John Smith")},
        {QStringLiteral("first_name"), QStringLiteral("John")},
        {QStringLiteral("last_name"), QStringLiteral("Smith")},
        {QStringLiteral("email"), QStringLiteral("john.smith@example.com")},
        {QStringLiteral("organization_name"), QStringLiteral("Sample Organization")},
        {QStringLiteral("organization_address"), QStringLiteral("123 Main Street\nAnytown, CA 90210")},
        {QStringLiteral("unsubscribe_url"), unsubscribe},
        {QStringLiteral("preferences_url"), preferences},
        {UNSUBSCRIBE_LINKS, UnsubscribeLink::links_html(unsubscribe)},
        {QStringLiteral("button_url"), QStringLiteral("#button")},
        {QStringLiteral("button_text"), QStringLiteral("Click Here")},
    };
    // The caller's samples replace the built-in ones of the same name and must be in place before
    // the placeholders are chosen.
    for (auto it = sample_data.constBegin(); it != sample_data.constEnd(); ++it)
        values.insert(it.key(), it.value());

    QStringList tokens = TokenSyntax::extract(tmpl.html_body);
    // For a stored record, a token that occurs only in the subject gets no placeholder. Unless a
    // sample or default value covers it, it stays as written and is reported as missing.
    if (!tmpl.is_stored_record)
        for (const QString& name : TokenSyntax::extract(tmpl.subject_template))
            if (!tokens.contains(name))
                tokens << name;
    // A token without a sample shows its own name: "{{custom_city}}" becomes "[custom_city]". The
    // check on values keeps existing samples from being overwritten.
    for (const QString& name : std::as_const(tokens))
        if (!values.contains(name))
            values.insert(name, QLatin1Char('[') + name + QLatin1Char(']'));
    return render(tmpl, values);
}

// Without an organization the defaults stay empty, and organization tokens that a render call does
// not supply are reported as missing. With one, both keys are set even if the map lacks them, so
// the tokens then render as empty text.
TemplateRenderer create_renderer(bool escape_html, const std::optional<QVariantMap>& default_organization) {
    QVariantMap defaults;
    if (default_organization) {
        defaults.insert(QStringLiteral("organization_name"),
                        default_organization->value(QStringLiteral("name"), QString()).toString());
        defaults.insert(QStringLiteral("organization_address"),
                        default_organization->value(QStringLiteral("address"), QString()).toString());
    }
    return TemplateRenderer(escape_html, std::move(defaults));
}

} // namespace brevlon
