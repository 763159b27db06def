/*
 * Shows modal message boxes in plain text and prepares outside texts for display. The public box
 * functions differ only in their icon and share one helper, which blocks until the user answers.
 */
#include "ui/analytics/PlainMessage.h"

#include "ui/common/DisplayText.h"

namespace brevlon::plain_message {

namespace {

int show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

} // namespace

QString readable(const QString& outside_text, int limit) {
    QString flat = outside_text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return display_text::shortened(flat, limit, limit - 3);
}

// The paragraph tag makes Qt treat the tooltip as rich text, and the escaping then shows "<b>" as
// typed; pre-wrap keeps line breaks. Empty text stays empty, so no blank tooltip appears.
QString tooltip(const QString& text) {
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

int information(QWidget* parent, const QString& title, const QString& text) {
    return show(parent, QMessageBox::Information, title, text);
}

int warning(QWidget* parent, const QString& title, const QString& text) {
    return show(parent, QMessageBox::Warning, title, text);
}

int critical(QWidget* parent, const QString& title, const QString& text) {
    return show(parent, QMessageBox::Critical, title, text);
}

} // namespace brevlon::plain_message
