#pragma once

#include <QGroupBox>

class QCheckBox;
class QPlainTextEdit;

namespace brevlon {

// "Email Body (HTML)": edits a campaign's HTML directly. Embedded image
// data can be collapsed into short markers for reading; the full HTML is
// kept aside and is what html() returns.
class RawHtmlEditor : public QGroupBox {
    Q_OBJECT

  public:
    explicit RawHtmlEditor(QWidget* parent = nullptr);

    void set_html(const QString& html);
    const QString& html() const { return html_; }

    QCheckBox* collapse_box() const { return collapse_box_; }
    QPlainTextEdit* editor() const { return editor_; }

  signals:
    void html_changed();

  private:
    void show_text();
    void on_text_changed();

    QString html_;
    bool updating_ = false;
    QCheckBox* collapse_box_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
};

} // namespace brevlon
