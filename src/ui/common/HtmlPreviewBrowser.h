#pragma once

#include <QTextBrowser>

namespace brevlon {

// Shows e-mail HTML. Links open in the system browser; images load only
// from data URIs inside the HTML, never from files or the network, so a
// preview cannot reach out or read local files.
class HtmlPreviewBrowser : public QTextBrowser {
    Q_OBJECT

  public:
    explicit HtmlPreviewBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

    // Shows a mail as closely as this renderer can.
    void show_email(const QString& html) { setHtml(displayable(html)); }
    // The renderer draws no gradients and drops the whole background for one,
    // leaving white text on white: gradient backgrounds are taken out so the
    // fallback colour declared beside them shows. The hidden pre-header goes too.
    static QString displayable(const QString& html);

  private:
    // Web and mail links go to the system's handlers; "#anchor" links scroll.
    void follow_link(const QUrl& link);
};

} // namespace brevlon
