#pragma once

#include <QMap>
#include <QString>

namespace brevlon {

// Colour palette shared by every built-in template, the footer and the buttons.
inline const QMap<QString, QString> COLORS{{QStringLiteral("primary"), QStringLiteral("#2563eb")},
                                           {QStringLiteral("primary_dark"), QStringLiteral("#1d4ed8")},
                                           {QStringLiteral("secondary"), QStringLiteral("#059669")},
                                           {QStringLiteral("accent"), QStringLiteral("#7c3aed")},
                                           {QStringLiteral("warning"), QStringLiteral("#d97706")},
                                           {QStringLiteral("danger"), QStringLiteral("#dc2626")},
                                           {QStringLiteral("text_dark"), QStringLiteral("#1f2937")},
                                           {QStringLiteral("text_medium"), QStringLiteral("#4b5563")},
                                           {QStringLiteral("text_light"), QStringLiteral("#6b7280")},
                                           {QStringLiteral("background"), QStringLiteral("#f9fafb")},
                                           {QStringLiteral("white"), QStringLiteral("#ffffff")},
                                           {QStringLiteral("border"), QStringLiteral("#e5e7eb")}};

// The complete HTML document around a template's content.
QString wrap_template(const QString& content);
// The last row of every template: organisation name and address, then the unsubscribe links.
QString template_footer();
// Button to {{button_url}} labelled {{button_text}} unless other target and text are given.
QString filled_button(const QString& color, const QString& url = QStringLiteral("{{button_url}}"),
                      const QString& text = QStringLiteral("{{button_text}}"));
QString outlined_button(const QString& color, const QString& url = QStringLiteral("{{button_url}}"),
                        const QString& text = QStringLiteral("{{button_text}}"));
// The centred 600-wide container table around the section rows (the footer
// row is added last). extra_style is appended to its style (shadow, border).
QString container(const QString& rows, int corner_radius_px = 8, const QString& extra_style = QString());
// Replaces every "{c:key}" with the palette colour of that key, so that
// template markup can name colours without repeating their values.
QString with_colors(QString markup);

} // namespace brevlon
