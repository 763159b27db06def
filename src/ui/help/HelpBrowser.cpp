/*
 * Shows help topics in a dialog whose controls never load a topic directly. A click in either
 * list, or on Home, asks the HelpSystem for a topic, Back and Forward ask it to move, and the page
 * changes when its help_requested signal reaches show_topic. That method fetches the Markdown,
 * sets title and page, and refreshes the navigation buttons from the HelpSystem, which holds the
 * history. Searching only fills the result list; the page stays until a result is clicked.
 */
#include "ui/help/HelpBrowser.h"

#include "ui/help/HelpMarkdown.h"
#include "ui/help/HelpSystem.h"
#include "ui/theme/ThemeManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace brevlon {

HelpBrowser::HelpBrowser(HelpSystem& help_system, QWidget* parent) : QDialog(parent), help_(help_system) {
    setWindowTitle(QStringLiteral("Velmora Brevlon Help"));
    setMinimumSize(scaled(900), scaled(600));
    resize(scaled(1000), scaled(700));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must come before the end of the constructor: it creates the Back and Forward buttons that
    // update_navigation dereferences and the search box that the Ctrl+F handler uses.
    layout->addWidget(build_tool_bar());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(splitter);
    auto* left_layout = new QVBoxLayout(left);
    auto* topics_label = new QLabel(QStringLiteral("Topics"), left);
    topics_label->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11pt;"));
    topic_list_ = new QListWidget(left);
    for (const auto& [id, title] : HelpSystem::get_available_topics()) {
        auto* item = new QListWidgetItem(title, topic_list_);
        // The id travels with the row under UserRole; open_item reads it on a click and show_topic
        // compares it to find the row to highlight. The visible title is never used as a key.
        item->setData(Qt::UserRole, id);
    }
    results_label_ = new QLabel(QStringLiteral("Search Results"), left);
    results_label_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11pt;"));
    result_list_ = new QListWidget(left);
    // The results part stays out of sight until search() runs with a non-empty query.
    results_label_->hide();
    result_list_->hide();
    left_layout->addWidget(topics_label);
    left_layout->addWidget(topic_list_);
    left_layout->addWidget(results_label_);
    left_layout->addWidget(result_list_);
    auto* right = new QWidget(splitter);
    auto* right_layout = new QVBoxLayout(right);
    title_label_ = new QLabel(right);
    title_label_->setWordWrap(true);
    title_label_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16pt;"));
    content_ = new QTextBrowser(right);
    content_->setOpenExternalLinks(true);
    content_->setStyleSheet(QStringLiteral("QTextBrowser { background-color: #ffffff; color: #2c3e50; }"));
    right_layout->addWidget(title_label_);
    right_layout->addWidget(content_, 1);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({scaled(300), scaled(700)});
    layout->addWidget(splitter, 1);

    // Shared by both lists, since their rows store the id under the same role. A row without an
    // id, such as the "No results found" line, gives an empty string and is ignored.
    const auto open_item = [this](QListWidgetItem* item) {
        const QString id = item->data(Qt::UserRole).toString();
        if (!id.isEmpty())
            help_.show_topic(id);
    };
    connect(topic_list_, &QListWidget::itemClicked, this, open_item);
    connect(result_list_, &QListWidget::itemClicked, this, open_item);
    // The one route from the HelpSystem to the page, so a request made elsewhere in the program
    // through the same HelpSystem also updates this dialog.
    connect(&help_, &HelpSystem::help_requested, this, &HelpBrowser::show_topic);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this), &QShortcut::activated, this, [this] {
        search_box_->setFocus();
        search_box_->selectAll();
    });
    connect(new QShortcut(QKeySequence(QStringLiteral("Alt+Left")), this), &QShortcut::activated, &help_,
            &HelpSystem::go_back);
    connect(new QShortcut(QKeySequence(QStringLiteral("Alt+Right")), this), &QShortcut::activated, &help_,
            &HelpSystem::go_forward);
    // Sets the buttons to match the history as it is now, before any topic has been shown here.
    update_navigation();
}

// Creates the navigation buttons and the search box and stores them in members, so it must run
// once, before anything reads those members. Enter in the box and the Search button lead to the
// same search().
QWidget* HelpBrowser::build_tool_bar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("help_tool_bar"));
    bar->setStyleSheet(QStringLiteral("#help_tool_bar { border-bottom: 1px solid #ccc; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(scaled(5), scaled(5), scaled(5), scaled(5));
    back_button_ = new QPushButton(QStringLiteral("← Back"), bar);
    forward_button_ = new QPushButton(QStringLiteral("Forward →"), bar);
    auto* home = new QPushButton(QStringLiteral("🏠 Home"), bar);
    search_box_ = new QLineEdit(bar);
    search_box_->setPlaceholderText(QStringLiteral("Search help..."));
    search_box_->setFixedWidth(scaled(250));
    auto* search_button = new QPushButton(QStringLiteral("Search"), bar);
    row->addWidget(back_button_);
    row->addWidget(forward_button_);
    row->addSpacing(scaled(10));
    row->addWidget(home);
    row->addSpacing(scaled(20));
    row->addWidget(search_box_);
    row->addWidget(search_button);
    row->addStretch();
    connect(back_button_, &QPushButton::clicked, &help_, &HelpSystem::go_back);
    connect(forward_button_, &QPushButton::clicked, &help_, &HelpSystem::go_forward);
    connect(home, &QPushButton::clicked, this, [this] { help_.show_topic(QStringLiteral("index")); });
    connect(search_box_, &QLineEdit::returnPressed, this, &HelpBrowser::search);
    connect(search_button, &QPushButton::clicked, this, &HelpBrowser::search);
    return bar;
}

void HelpBrowser::update_navigation() {
    back_button_->setEnabled(help_.can_go_back());
    forward_button_->setEnabled(help_.can_go_forward());
}

// Displays a topic without asking the HelpSystem to navigate. An unknown id replaces the page with
// a notice and returns early: the list selection stays as it was and topic_selected is not
// emitted.
void HelpBrowser::show_topic(const QString& topic_id) {
    const std::optional<QString> text = help_.get_topic_content(topic_id);
    if (!text) {
        title_label_->setText(QStringLiteral("Topic Not Found"));
        // The id is escaped because it is inserted into HTML; a "<" in it would otherwise be read
        // as markup.
        content_->setHtml(QStringLiteral("<p>The help topic <b>%1</b> was not found.</p><p>Try using the search "
                                         "feature or selecting a topic from the list.</p>")
                              .arg(topic_id.toHtmlEscaped()));
        update_navigation();
        return;
    }
    // Takes the first level-one heading as the title. "# Import & Export" gives "Import & Export",
    // while "## Details" does not match because whitespace must follow the first "#". Without a
    // match the title is "Help".
    static const QRegularExpression heading(QStringLiteral("^#\\s+(.+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = heading.match(*text);
    title_label_->setText(match.hasMatch() ? match.captured(1).trimmed() : QStringLiteral("Help"));
    content_->setHtml(HelpMarkdown::page(*text));
    update_navigation();
    // Keeps the list in step when the topic was reached by another way, such as Back or a search
    // result. Setting the current row does not emit itemClicked, so this cannot start another
    // request.
    for (int i = 0; i < topic_list_->count(); ++i)
        if (topic_list_->item(i)->data(Qt::UserRole).toString() == topic_id)
            topic_list_->setCurrentRow(i);
    emit topic_selected(topic_id);
}

void HelpBrowser::search() {
    const QString query = search_box_->text().trimmed();
    result_list_->clear();
    // A blank query, including one of spaces only, hides the results again instead of running a
    // search.
    if (query.isEmpty()) {
        results_label_->hide();
        result_list_->hide();
        return;
    }
    const QList<SearchResult> results = help_.search(query);
    results_label_->setText(QStringLiteral("Search Results (%1)").arg(results.size()));
    if (results.isEmpty()) {
        auto* none = new QListWidgetItem(QStringLiteral("No results found"), result_list_);
        none->setFlags(Qt::NoItemFlags);
    }
    for (const SearchResult& result : results) {
        // The title goes on the first line and at most 60 characters of the snippet on the second:
        // an 80-character snippet is cut to its first 60 and "...".
        auto* item = new QListWidgetItem(
            result.title + QLatin1Char('\n') + result.snippet.left(60) + QStringLiteral("..."), result_list_);
        item->setData(Qt::UserRole, result.topic_id);
    }
    results_label_->show();
    result_list_->show();
}

} // namespace brevlon
