// The token scanner and the renderer: a template's texts and the values
// filled into them, all from one input split by FuzzedDataProvider.
#include "FuzzSupport.h"
#include "services/TemplateRenderer.h"
#include "services/TokenSyntax.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace brevlon;

namespace {

// Takes at most max_length bytes, not characters; the provider can end the string sooner, and
// bytes that are not valid UTF-8 become replacement characters.
QString text(FuzzedDataProvider& input, size_t max_length) {
    return QString::fromStdString(input.ConsumeRandomLengthString(max_length));
}

} // namespace

// The order of the Consume calls decides what each input byte means, so reordering them changes
// what a saved input tests.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_logging();
    FuzzedDataProvider input(data, size);
    const bool escape = input.ConsumeBool();
    TemplateSource tmpl;
    tmpl.subject_template = text(input, 256);
    tmpl.preview_text = text(input, 256);
    QVariantMap values;
    QHash<QString, QString> plain;
    const int count = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        const QString name = text(input, 32);
        const QString value = text(input, 128);
        // A repeated name overwrites its earlier value in both maps, so they keep the same pairs.
        values.insert(name, value);
        plain.insert(name, value);
    }
    // Comes after every other Consume call because it empties the provider.
    tmpl.html_body = QString::fromStdString(input.ConsumeRemainingBytesAsString());

    const QStringList tokens = TokenSyntax::extract(tmpl.html_body);
    for (qsizetype at = 0;;) {
        const TokenSyntax::Match match = TokenSyntax::find_next(tmpl.html_body, at);
        if (match.begin < 0)
            break;
        // A match must be non-empty and end inside the text. The next search starts at its end, so
        // an empty match could keep this loop from ever advancing.
        if (match.end <= match.begin || match.end > tmpl.html_body.size())
            __builtin_trap();
        at = match.end;
    }
    QStringList missing;
    TokenSyntax::replace(tmpl.html_body, plain, &missing);

    const TemplateRenderer renderer(escape, {{QStringLiteral("name"), QStringLiteral("Friend")}});
    renderer.validate_template(tmpl);
    renderer.render(tmpl, values);
    // The subscriber's name is whatever value the input stored under "org", and a null variant
    // when it stored none.
    renderer.render_for_subscriber(tmpl, values, {{QStringLiteral("name"), values.value(QStringLiteral("org"))}},
                                   QStringLiteral("https://example.org/u?t=1&x=2"));
    renderer.preview_render(tmpl, values);
    TemplateRenderer::extract_tokens(tmpl.subject_template);
    return 0;
}
