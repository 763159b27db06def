/*
 * Builds a preview panel with subject and sender lines above an HTML browser, and fills it through
 * separate show methods. The panel fetches nothing itself: a click on the refresh button is passed
 * on as a signal, and the owner is expected to supply content again.
 */
#include "ui/campaigns/EmailPreviewPanel.h"

#include "ui/common/HtmlPreviewBrowser.h"
#include "ui/theme/ThemeManager.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevlon {

EmailPreviewPanel::EmailPreviewPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Email Preview"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px;").arg(scaled(18)));
    title->setWordWrap(true);
    refresh_button_ = new QPushButton(QStringLiteral("Refresh Preview"), this);
    header->addWidget(title, 1);
    header->addWidget(refresh_button_);
    layout->addLayout(header);

    auto* rows = new QFormLayout;
    subject_label_ = new QLabel(this);
    // Plain text keeps the label from interpreting markup, so a subject containing <b> appears
    // literally. The sender label needs the same for its angle brackets.
    subject_label_->setTextFormat(Qt::PlainText);
    subject_label_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    subject_label_->setWordWrap(true);
    from_label_ = new QLabel(this);
    from_label_->setTextFormat(Qt::PlainText);
    rows->addRow(QStringLiteral("Subject:"), subject_label_);
    rows->addRow(QStringLiteral("From:"), from_label_);
    layout->addLayout(rows);

    browser_ = new HtmlPreviewBrowser(this);
    layout->addWidget(browser_, 1);
    connect(refresh_button_, &QPushButton::clicked, this, &EmailPreviewPanel::refresh_requested);
    // The initial texts come last because the show methods use the labels and browser created
    // above.
    show_subject(QString());
    show_sender(QString(), QString());
    show_placeholder();
}

void EmailPreviewPanel::show_subject(const QString& subject) {
    subject_label_->setText(subject.isEmpty() ? QStringLiteral("(No subject)") : subject);
}

void EmailPreviewPanel::show_sender(const QString& from_name, const QString& from_email) {
    // The address decides: a name without an address still shows "(No sender)".
    if (from_email.isEmpty())
        from_label_->setText(QStringLiteral("(No sender)"));
    else if (from_name.isEmpty())
        from_label_->setText(from_email);
    else
        from_label_->setText(QStringLiteral("%1 <%2>").arg(from_name, from_email));
}

void EmailPreviewPanel::show_html(const QString& html) {
    // Kept beside the browser call so that both hold the same HTML.
    shown_html_ = html;
    browser_->show_email(html);
}

void EmailPreviewPanel::show_placeholder() {
    // Goes through the normal path, so the stored HTML is then this placeholder, not an empty
    // string.
    show_html(QStringLiteral("<div style=\"text-align: center; padding: 60px 20px; color: #7f8c8d;\">"
                             "<h2>No Template Selected</h2>"
                             "<p>Choose a template from the gallery to preview your email</p></div>"));
}

} // namespace brevlon
