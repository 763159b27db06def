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

  private:
    // Web and mail links go to the system's handlers; "#anchor" links scroll.
    void follow_link(const QUrl& link);
};

} // namespace brevlon
