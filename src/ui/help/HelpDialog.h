#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

namespace brevlon {

// The user guide in a window of its own: table of contents, search (each
// change finds the first match; Enter and F3 the next), Detach, and
// "Download as PDF". Closing only hides it: the next request shows the same
// window where it was left.
class HelpDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int DEFAULT_FONT_SIZE = 16;
    static constexpr const char* PDF_FILE_NAME = "Velmora_Brevlon_User_Guide.pdf";

    explicit HelpDialog(QWidget* parent = nullptr);

    // Scrolls the guide to a section; an unknown anchor leaves it alone.
    void show_section(const QString& anchor);
    // Writes the title page and the guide as a PDF, whole or not at all (an
    // existing file stays as it was on failure); ".pdf" is added when
    // missing. The error text when it fails.
    std::optional<QString> write_pdf(const QString& path) const;
    void download_pdf();
    void detach();
    bool is_detached() const { return detached_; }
    // The next match of the search text after the selection, from the top
    // again at the end; false (and "Not found") when there is none.
    bool find_next();

    QTextBrowser* content_browser() const { return browser_; }
    QTreeWidget* contents() const { return toc_; }
    QLineEdit* search_box() const { return search_; }
    QLabel* search_status() const { return search_status_; }
    QPushButton* detach_button() const { return detach_button_; }
    QPushButton* pdf_button() const { return pdf_button_; }
    QPushButton* close_button() const { return close_button_; }
    int font_size() const { return font_size_; }

  protected:
    // Dialogs, one place each so that tests can answer them.
    virtual QString choose_pdf_path();
    virtual void show_pdf_result(bool success, const QString& text);
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* build_header();
    QWidget* build_footer();
    void build_contents();
    void render();
    void search_changed(const QString& text);
    void set_not_found(bool not_found);

    int font_size_ = DEFAULT_FONT_SIZE;
    bool detached_ = false;
    QTextBrowser* browser_ = nullptr;
    QTreeWidget* toc_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* search_status_ = nullptr;
    QPushButton* detach_button_ = nullptr;
    QPushButton* pdf_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

} // namespace brevlon
