/*
 * Shows the whole user guide as one HTML page beside a tree of its sections, and exports it as a
 * PDF. HelpDocument supplies the section list and the HTML; the tree stores each section's anchor,
 * and a click scrolls the page to it. The text cursor of the browser is the search state: each
 * match becomes its selection, and the next search starts behind it. Rendering again, after a font
 * size change or when the search box is emptied, replaces the page and so resets that cursor. The
 * PDF is made from a separate document, which leaves the page on screen untouched.
 */
#include "ui/help/HelpDialog.h"

#include "ui/help/HelpDocument.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.help.help_dialog"));

namespace {

// The first arg() fills %1 and %2 with the two colours; the numbers then take the lowest
// placeholders left, %3 to %5, in call order. Reordering the calls would put a number where a
// colour belongs.
QString footer_button_style(const char* colour, const char* hover) {
    return QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; padding: %3px %4px; "
                          "border: none; border-radius: %5px; }"
                          "QPushButton:hover { background-color: %2; }"
                          "QPushButton:disabled { background-color: #95a5a6; }")
        .arg(QLatin1String(colour), QLatin1String(hover))
        .arg(scaled(8))
        .arg(scaled(16))
        .arg(scaled(4));
}

} // namespace

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Velmora Brevlon - User Guide"));
    setObjectName(QStringLiteral("help_dialog"));
    // Qt::Window makes this a window of its own even when it has a parent, and the hints ask for
    // the close, minimize and maximize buttons.
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setModal(false);
    setMinimumSize(scaled(900), scaled(700));
    resize(scaled(1000), scaled(800));
    // A theme size of zero or less counts as unset and gives DEFAULT_FONT_SIZE.
    font_size_ = get_theme_manager().get_font_size() > 0 ? get_theme_manager().get_font_size() : DEFAULT_FONT_SIZE;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_header());
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    toc_ = new QTreeWidget(splitter);
    toc_->setObjectName(QStringLiteral("help_contents"));
    toc_->setHeaderHidden(true);
    toc_->setMinimumWidth(scaled(200));
    toc_->setMaximumWidth(scaled(300));
    browser_ = new QTextBrowser(splitter);
    browser_->setObjectName(QStringLiteral("help_browser"));
    browser_->setOpenExternalLinks(true);
    // Its own paper and ink: the guide stays readable in the dark theme.
    browser_->setStyleSheet(QStringLiteral("QTextBrowser { background-color: %1; color: %2; }")
                                .arg(QLatin1String(HelpDocument::BACKGROUND), QLatin1String(HelpDocument::TEXT)));
    splitter->addWidget(toc_);
    splitter->addWidget(browser_);
    splitter->setSizes({scaled(250), scaled(750)});
    layout->addWidget(splitter, 1);
    layout->addWidget(build_footer());

    // Both calls need the widgets made above: build_contents fills toc_, and render writes to
    // browser_.
    build_contents();
    render();
    // Follows later changes of the application font size. With this dialog as the context object,
    // the connection ends when the dialog is destroyed.
    connect(&get_theme_manager(), &ThemeManager::font_size_changed, this, [this](int size) {
        font_size_ = size;
        render();
    });
    logger.info(QStringLiteral("HelpDialog initialized with font size %1").arg(font_size_));
}

QWidget* HelpDialog::build_header() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("help_header"));
    header->setStyleSheet(QStringLiteral("#help_header { background-color: #2c3e50; }"));
    // Makes the plain QWidget paint the background given in its style sheet.
    header->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(scaled(16), scaled(8), scaled(16), scaled(8));
    auto* title = new QLabel(QStringLiteral("User Guide"), header);
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 14pt;"));
    row->addWidget(title);
    row->addStretch();
    search_status_ = new QLabel(header);
    search_status_->setObjectName(QStringLiteral("search_status"));
    search_status_->setStyleSheet(QStringLiteral("color: #ffb4a8; font-weight: bold;"));
    row->addWidget(search_status_);
    search_ = new QLineEdit(header);
    search_->setObjectName(QStringLiteral("help_search"));
    search_->setPlaceholderText(QStringLiteral("Search help..."));
    search_->setFixedWidth(scaled(250));
    search_->setClearButtonEnabled(true);
    // Sets the normal look of the search box. It writes to both search_status_ and search_, so
    // both must exist by now.
    set_not_found(false);
    row->addWidget(search_);
    connect(search_, &QLineEdit::textChanged, this, &HelpDialog::search_changed);
    connect(search_, &QLineEdit::returnPressed, this, &HelpDialog::find_next);
    return header;
}

QWidget* HelpDialog::build_footer() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("help_footer"));
    footer->setStyleSheet(QStringLiteral("#help_footer { background-color: #ecf0f1; border-top: 1px solid #bdc3c7; }"));
    footer->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(scaled(16), scaled(12), scaled(16), scaled(12));
    detach_button_ = new QPushButton(QStringLiteral("Detach Window"), footer);
    detach_button_->setToolTip(QStringLiteral("Open in a separate window"));
    detach_button_->setStyleSheet(footer_button_style("#1f6fb2", "#185a91"));
    pdf_button_ = new QPushButton(QStringLiteral("Download as PDF"), footer);
    pdf_button_->setToolTip(QStringLiteral("Export the user guide as a PDF file"));
    pdf_button_->setStyleSheet(footer_button_style("#1e8449", "#196f3d"));
    close_button_ = new QPushButton(QStringLiteral("Close"), footer);
    close_button_->setStyleSheet(footer_button_style("#5d6d7e", "#4d5b69"));
    row->addWidget(detach_button_);
    row->addStretch();
    row->addWidget(pdf_button_);
    row->addWidget(close_button_);
    connect(detach_button_, &QPushButton::clicked, this, &HelpDialog::detach);
    connect(pdf_button_, &QPushButton::clicked, this, &HelpDialog::download_pdf);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::close);
    return footer;
}

// Builds a two-level tree from a flat list, relying on each chapter coming before its sections.
// "Getting Started" becomes a top-level item, "Overview", "First Steps" and "Understanding the
// Interface" go below it, and "Managing Subscribers" opens the next branch. An entry ahead of the
// first chapter would become a top-level item instead of using a null parent.
void HelpDialog::build_contents() {
    QTreeWidgetItem* chapter = nullptr;
    for (const HelpDocument::Section& section : HelpDocument::sections()) {
        auto* item = section.chapter || !chapter ? new QTreeWidgetItem(toc_) : new QTreeWidgetItem(chapter);
        item->setText(0, section.title);
        item->setToolTip(0, section.title);
        item->setData(0, Qt::UserRole, section.anchor);
        if (section.chapter)
            chapter = item;
    }
    toc_->expandAll();
    connect(toc_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { show_section(item->data(0, Qt::UserRole).toString()); });
}

// The same number serves as a point size for the widget font and as a pixel size in the page's
// style sheet. setHtml replaces the document's content, so selection and reading position are
// lost.
void HelpDialog::render() {
    browser_->setFont(QFont(QStringLiteral("Segoe UI"), font_size_));
    browser_->setHtml(HelpDocument::page(font_size_));
}

void HelpDialog::show_section(const QString& anchor) {
    if (!HelpDocument::has_section(anchor))
        return;
    // The text is laid out lazily, a part at a time; an anchor further down
    // would be out of reach until the whole guide is laid out.
    QTextDocument* document = browser_->document();
    // Called for its side effect: asking for the last block's rectangle forces the layout of
    // everything before it. The result is not needed.
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    browser_->scrollToAnchor(anchor);
    // A window shown a moment ago may still change its width: scroll again once it has.
    QTimer::singleShot(0, browser_, [browser = browser_, anchor] { browser->scrollToAnchor(anchor); });
}

// Changes the message and the look of the search box together, so the two cannot disagree.
void HelpDialog::set_not_found(bool not_found) {
    search_status_->setText(not_found ? QStringLiteral("Not found") : QString());
    search_->setStyleSheet(QStringLiteral("QLineEdit { padding: %1px; border-radius: %2px; border: %3; "
                                          "background-color: %4; color: #2c3e50; }")
                               .arg(scaled(6))
                               .arg(scaled(4))
                               .arg(not_found ? QStringLiteral("2px solid #e74c3c") : QStringLiteral("none"),
                                    not_found ? QStringLiteral("#fdecea") : QStringLiteral("white")));
}

// Runs on each change of the search text. Clearing the box renders the page again, which removes
// the last match's selection and returns to the top.
void HelpDialog::search_changed(const QString& text) {
    if (text.isEmpty()) {
        set_not_found(false);
        render();
        return;
    }
    // Goes back to the start before searching. Otherwise typing "sen" would select the start of
    // "SendGrid", and adding "d" would search behind that selection and skip the very word being
    // typed.
    QTextCursor start(browser_->document());
    browser_->setTextCursor(start);
    find_next();
}

bool HelpDialog::find_next() {
    const QString text = search_->text();
    if (text.isEmpty())
        return false;
    // The search ignores case and begins at the end of the current selection, so a repeated call
    // moves on to the next match.
    QTextCursor found = browser_->document()->find(text, browser_->textCursor());
    // Nothing further down: try once more from the top. With a single match in the guide, this
    // finds that same match again.
    if (found.isNull())
        found = browser_->document()->find(text, QTextCursor(browser_->document()));
    set_not_found(found.isNull());
    // The cursor is left where it was when nothing matches.
    if (found.isNull())
        return false;
    browser_->setTextCursor(found);
    browser_->ensureCursorVisible();
    return true;
}

void HelpDialog::keyPressEvent(QKeyEvent* event) {
    // Enter in the search box finds the next match (the box handles it); it must not
    // close the window. F3 finds the next match from anywhere in the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Passed on to QDialog, Enter would click a default button, and push buttons in a dialog
        // are auto-default. Other keys do reach QDialog, so Escape still closes the window.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F3) {
        find_next();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Cuts the tie to the parent window, once: detached_ is never reset. From then on no parent
// deletes this dialog, so its holder has to.
void HelpDialog::detach() {
    if (detached_)
        return;
    // Read before setParent, which replaces the window flags; handing them back keeps the title
    // bar buttons.
    const Qt::WindowFlags flags = windowFlags();
    const Qt::WindowModality modality = windowModality();
    setParent(nullptr, flags);
    setWindowModality(modality);
    detached_ = true;
    detach_button_->setText(QStringLiteral("Window Detached"));
    detach_button_->setEnabled(false);
    // Changing the parent hides a widget, so it has to be shown again.
    show();
    logger.info(QStringLiteral("Help window detached"));
}

QString HelpDialog::choose_pdf_path() {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Save User Guide as PDF"),
                                        QDir::home().filePath(QString::fromLatin1(PDF_FILE_NAME)),
                                        QStringLiteral("PDF Files (*.pdf)"));
}

void HelpDialog::show_pdf_result(bool success, const QString& text) {
    if (success)
        QMessageBox::information(this, QStringLiteral("PDF Exported"), text);
    else
        QMessageBox::critical(this, QStringLiteral("Export Failed"), text);
}

// QSaveFile collects the output in a temporary file and replaces the target only in commit().
// Returning before that discards the temporary file, which is why each error path can simply
// return.
std::optional<QString> HelpDialog::write_pdf(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Velmora Brevlon - User Guide"));
        writer.setCreator(QStringLiteral("Velmora Brevlon"));
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        QTextDocument document;
        document.setDefaultFont(QFont(QStringLiteral("Segoe UI"), 11));
        document.setHtml(HelpDocument::print_page(14));
        // Gives the document the printable area as its page: A4 less 20 mm on each side, about 482
        // by 729 points. Because it is then paginated, print() uses these pages; otherwise it
        // would lay out a copy with its own margins and page numbers.
        document.setPageSize(writer.pageLayout().paintRectPoints().size());
        document.print(&writer);
    }
    // The block above has ended, so the writer is destroyed and has finished the PDF. print()
    // reports nothing itself, so a failed write shows up here in the file's error state.
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// Asks for a path, writes the file and reports the outcome both in the log and to the user. An
// empty path means the file dialog was cancelled, and nothing is reported.
void HelpDialog::download_pdf() {
    QString path = choose_pdf_path();
    if (path.isEmpty())
        return;
    // The check ignores case: "guide.PDF" is kept, "guide" becomes "guide.pdf" and "guide.v2"
    // becomes "guide.v2.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    if (const std::optional<QString> error = write_pdf(path)) {
        logger.error(QStringLiteral("Failed to export PDF to %1: %2").arg(path, *error));
        show_pdf_result(false, QStringLiteral("Failed to export PDF:\n") + *error);
        return;
    }
    logger.info(QStringLiteral("Help exported to PDF: %1").arg(path));
    show_pdf_result(true, QStringLiteral("User Guide has been saved to:\n") + QDir::toNativeSeparators(path));
}

} // namespace brevlon
