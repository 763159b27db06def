#pragma once

#include "models/Tag.h"
#include "ui/common/WithContextHelp.h"
#include "ui/common/WithGeometryPersistence.h"

#include <QDialog>

#include <functional>
#include <optional>

class QPushButton;
class QTableWidget;

namespace brevlon {

class Session;
class TagEditDialog;

// The master list of tags with usage counts: add, edit, delete, recount.
// Commits each change on the given session and rolls back a refused one.
class ManageTagsDialog : public WithContextHelp<WithGeometryPersistence<QDialog>> {
    Q_OBJECT

  public:
    explicit ManageTagsDialog(Session& session, QWidget* parent = nullptr);

    QString geometry_id() const override { return QStringLiteral("manage_tags"); }
    QString _get_help_context_id() const override { return QStringLiteral("subscriber_list"); }

    void add_tag();
    void edit_selected_tag();
    void delete_selected_tag();
    void refresh_counts();
    void load_tags();

    QTableWidget* table() const { return table_; }
    QPushButton* add_button() const { return add_button_; }
    QPushButton* edit_button() const { return edit_button_; }
    QPushButton* delete_button() const { return delete_button_; }
    QPushButton* refresh_button() const { return refresh_button_; }

  signals:
    void tags_changed();

  private:
    std::optional<qint64> selected_tag_id() const;
    // The selected tag, or a "Tag not found." warning and a reload.
    std::optional<Tag> load_selected_tag();
    // Runs a write; commits and reloads on success, rolls back and warns on failure.
    bool commit_change(const std::function<void()>& change);
    void warn(const QString& text);

    Session& session_;
    QTableWidget* table_ = nullptr;
    QPushButton* add_button_ = nullptr;
    QPushButton* edit_button_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
};

} // namespace brevlon
