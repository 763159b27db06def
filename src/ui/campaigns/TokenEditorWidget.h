#pragma once

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace brevlon {

// Lists a template's content tokens as input fields and its system tokens
// (filled at send time) as read-only badges, and renders the template with
// the typed values: for storage (content tokens only) or for preview (all).
class TokenEditorWidget : public QWidget {
    Q_OBJECT

  public:
    static const QStringList& SYSTEM_TOKENS();
    static const QSet<QString>& MULTILINE_TOKENS();
    // Samples shown as the placeholders of some content fields; every field starts empty.
    static const QMap<QString, QString>& START_VALUES();
    // Fields that get the image buttons.
    static const QSet<QString>& IMAGE_TOKENS();

    // "featured_title" -> "Featured Title", with a few fixed exceptions.
    static QString label_for(const QString& token);
    static QString explanation_for(const QString& system_token);

    explicit TokenEditorWidget(QWidget* parent = nullptr);

    // Clears every field; nothing shows the placeholder.
    void set_template(const std::optional<QVariantMap>& tmpl);
    const std::optional<QVariantMap>& current_template() const { return template_; }

    // Text of every content field, plus the sample value of every system token of the template.
    QMap<QString, QString> get_values() const;
    // Values for tokens without a field are ignored.
    void set_values(const QMap<QString, QString>& values);
    const QStringList& get_content_tokens() const { return content_tokens_; }
    const QStringList& get_system_tokens() const { return system_tokens_; }

    // The template's HTML (or subject) with the content values in place.
    // With include_system_tokens the system tokens get their sample values
    // too, and the address's line breaks become "<br>" in the HTML. Without
    // a template (none given and none set) the result is empty.
    QString render_template(bool include_system_tokens = false) const;
    QString render_template(const QVariantMap& tmpl, bool include_system_tokens = false) const;
    QString render_subject(bool include_system_tokens = false) const;
    QString render_subject(const QVariantMap& tmpl, bool include_system_tokens = false) const;
    // Any text (such as a typed subject) rendered the way subjects are.
    QString render_text(const QString& text, bool include_system_tokens = false) const {
        return render(text, include_system_tokens, false);
    }

    // The input of a content token (QLineEdit or QPlainTextEdit), or null.
    QWidget* field(const QString& token) const { return fields_.value(token); }
    QString field_text(const QString& token) const;
    void set_field_text(const QString& token, const QString& text);

  signals:
    void values_changed();

  private:
    void rebuild();
    QWidget* content_group();
    QWidget* system_group();
    QWidget* make_field(const QString& token, QWidget* parent);
    QString render(const QString& text, bool include_system_tokens, bool html) const;
    // A typed value as it goes into the HTML body.
    static QString as_html(const QString& value);

    std::optional<QVariantMap> template_;
    QStringList content_tokens_;
    QStringList system_tokens_;
    QMap<QString, QWidget*> fields_;
    QScrollArea* scroll_ = nullptr;
};

} // namespace brevlon
