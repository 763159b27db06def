/*
 * Declares a dialog that keeps a reference to its HelpSystem and plain pointers to its widgets.
 * The constructor creates the widgets and show_topic later updates them; the accessors hand out
 * the same live widgets, not copies.
 */
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

namespace brevlon {

class HelpSystem;

// Browses the Markdown help topics of a HelpSystem: a topic list, a search
// with its results, back and forward through the history.
class HelpBrowser : public QDialog {
    Q_OBJECT

  public:
    explicit HelpBrowser(HelpSystem& help_system, QWidget* parent = nullptr);

    void show_topic(const QString& topic_id);
    void search();

    QPushButton* back_button() const { return back_button_; }
    QPushButton* forward_button() const { return forward_button_; }
    QLineEdit* search_box() const { return search_box_; }
    QListWidget* topic_list() const { return topic_list_; }
    QListWidget* result_list() const { return result_list_; }
    QLabel* results_label() const { return results_label_; }
    QLabel* title_label() const { return title_label_; }
    QTextBrowser* content() const { return content_; }

  signals:
    // Emitted at the end of show_topic, once the page is in place, and not for an unknown topic.
    void topic_selected(const QString& topic_id);

  private:
    QWidget* build_tool_bar();
    void update_navigation();

    // Not owned: the HelpSystem must outlive this dialog.
    HelpSystem& help_;
    // The widgets below belong to their Qt parents, which delete them; callers of the accessors
    // must not.
    QPushButton* back_button_ = nullptr;
    QPushButton* forward_button_ = nullptr;
    QLineEdit* search_box_ = nullptr;
    QListWidget* topic_list_ = nullptr;
    QLabel* results_label_ = nullptr;
    QListWidget* result_list_ = nullptr;
    QLabel* title_label_ = nullptr;
    QTextBrowser* content_ = nullptr;
};

} // namespace brevlon
