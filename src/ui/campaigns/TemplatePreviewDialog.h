#pragma once

#include "ui/common/PersistentDialog.h"
#include "ui/common/WithContextHelp.h"

#include <QStringList>
#include <QVariantMap>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace brevlon {

class HtmlPreviewBrowser;
class PersonalizationPanel;

// One template shown large, filled with sample values the user may change,
// with its subject, HTML source and description, and "Use This Template".
class TemplatePreviewDialog : public WithContextHelp<PersistentDialog> {
    Q_OBJECT

  public:
    explicit TemplatePreviewDialog(const QVariantMap& tmpl, QWidget* parent = nullptr);

    QString geometry_id() const override { return QStringLiteral("template_preview"); }
    QString _get_help_context_id() const override { return QStringLiteral("template_manager"); }

    const QVariantMap& get_template() const { return template_; }
    // Distinct tokens of the HTML and the subject, sorted by name.
    const QStringList& tokens() const { return tokens_; }

    // Fills the subject and the preview from the panel's values.
    void render_preview();

    QLabel* subject_label() const { return subject_label_; }
    QLabel* description_label() const { return description_label_; }
    QLabel* footer_label() const { return footer_label_; }
    QTabWidget* tabs() const { return tabs_; }
    HtmlPreviewBrowser* preview() const { return preview_; }
    QPlainTextEdit* source_view() const { return source_view_; }
    // Null when the template has no tokens.
    PersonalizationPanel* panel() const { return panel_; }
    QPushButton* use_button() const { return use_button_; }
    // The last rendered HTML (what the preview shows).
    const QString& rendered_html() const { return rendered_html_; }

  signals:
    void template_selected(const QVariantMap& tmpl);

  private:
    QWidget* build_header();
    QWidget* build_info_tab();
    QWidget* build_footer();
    QString text(const char* key) const;

    QVariantMap template_;
    QStringList tokens_;
    QString rendered_html_;
    QLabel* description_label_ = nullptr;
    QLabel* subject_label_ = nullptr;
    QLabel* footer_label_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    HtmlPreviewBrowser* preview_ = nullptr;
    QPlainTextEdit* source_view_ = nullptr;
    PersonalizationPanel* panel_ = nullptr;
    QPushButton* use_button_ = nullptr;
};

} // namespace brevlon
