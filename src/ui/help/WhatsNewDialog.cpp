/*
 * Shows the release notes in a modal dialog and remembers, per version, that the user does not
 * want them again. The constructor picks the notes, turns them into HTML and adds the tick box;
 * should_show() is the static check to ask before building one. The two meet in a single stored
 * setting: done() writes the running version there and should_show() compares against it.
 */
#include "ui/help/WhatsNewDialog.h"

#include "services/SettingsManager.h"
#include "ui/help/HelpDocument.h"
#include "ui/help/ReleaseNotes.h"
#include "ui/theme/ThemeManager.h"
#include "utils/AppVersion.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.help.whats_new"));

QString WhatsNewDialog::version() {
    return QString::fromLatin1(app_version::VERSION);
}

WhatsNewDialog::WhatsNewDialog(QWidget* parent, const QString& notes_path) : QDialog(parent) {
    setWindowTitle(QStringLiteral("What's New in Velmora Brevlon ") + version());
    setObjectName(QStringLiteral("whats_new_dialog"));
    // Sizes go through scaled(), so the dialog opens a little larger than the smallest size it may
    // be shrunk to.
    setMinimumSize(scaled(550), scaled(450));
    resize(scaled(600), scaled(500));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("whats_new_browser"));
    // Clicked web links open outside the dialog instead of replacing the notes in the browser.
    browser_->setOpenExternalLinks(true);
    // Its own paper and ink, as the guide: readable in the dark theme.
    browser_->setStyleSheet(QStringLiteral("QTextBrowser { background-color: %1; color: %2; }")
                                .arg(QLatin1String(HelpDocument::BACKGROUND), QLatin1String(HelpDocument::TEXT)));
    const QString notes =
        ReleaseNotes::read(notes_path.isEmpty() ? QString::fromLatin1(ReleaseNotes::RESOURCE) : notes_path);
    // Notes holding only whitespace count as missing, so the user gets a short message rather than
    // a blank page.
    const QString body = notes.trimmed().isEmpty()
                             ? QStringLiteral("<h1>What's New in %1</h1><p>No release notes available for this "
                                              "version.</p>")
                                   .arg(version())
                             : ReleaseNotes::to_html(notes);
    // This must come before setHtml(): a document applies its default style sheet only to HTML set
    // afterwards.
    browser_->document()->setDefaultStyleSheet(
        QStringLiteral("body { color: %1; } h1, h2 { color: #2c3e50; }").arg(QLatin1String(HelpDocument::TEXT)));
    browser_->setHtml(body);
    layout->addWidget(browser_, 1);
    dont_show_ = new QCheckBox(QStringLiteral("Don't show again for this version"), this);
    layout->addWidget(dont_show_);
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    row->addWidget(close);
    layout->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Any difference counts, so a downgrade brings the notes back just as an upgrade does. If the
// settings can't be read, the dialog is shown.
bool WhatsNewDialog::should_show() {
    try {
        return get_settings_manager().get_value(QLatin1String(SETTINGS_KEY), QString()).toString() != version();
    } catch (const std::exception&) {
        return true;
    }
}

// accept(), reject() and closing the window all end here, so the tick is honoured however the
// dialog is left. Unticked, the stored version stays as it was.
void WhatsNewDialog::done(int result) {
    if (dont_show_->isChecked()) {
        try {
            get_settings_manager().set_value(QLatin1String(SETTINGS_KEY), version());
        } catch (const std::exception& e) {
            // A failed save is only logged, so the dialog still closes; the notes may then appear
            // again.
            logger.warning(QStringLiteral("Failed to save What's New preference: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    QDialog::done(result);
}

} // namespace brevlon
