#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace brevlon {

class HtmlPreviewBrowser;

// The editor's right side: the mail's subject, sender and body as the
// recipient would see them.
class EmailPreviewPanel : public QWidget {
    Q_OBJECT

  public:
    explicit EmailPreviewPanel(QWidget* parent = nullptr);

    // Empty text shows "(No subject)".
    void show_subject(const QString& subject);
    // Empty address shows "(No sender)".
    void show_sender(const QString& from_name, const QString& from_email);
    void show_html(const QString& html);
    void show_placeholder();

    QLabel* subject_label() const { return subject_label_; }
    QLabel* from_label() const { return from_label_; }
    HtmlPreviewBrowser* browser() const { return browser_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    // What the browser was last given.
    const QString& shown_html() const { return shown_html_; }

  signals:
    void refresh_requested();

  private:
    QLabel* subject_label_ = nullptr;
    QLabel* from_label_ = nullptr;
    HtmlPreviewBrowser* browser_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    QString shown_html_;
};

} // namespace brevlon
