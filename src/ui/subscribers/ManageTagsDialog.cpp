/*
 * Lists the tags in a table and lets the user add, edit, delete and recount them. Each change runs
 * through commit_change, which wraps it in a transaction guard, shows the text of a failure and
 * reloads the table on success. Editing and deleting first fetch the tag again through
 * load_selected_tag, using the id kept in the row's name cell. tags_changed is emitted after a
 * successful add, edit or delete, but not after a recount.
 */
#include "ui/subscribers/ManageTagsDialog.h"

#include "database/Session.h"
#include "database/TransactionGuard.h"
#include "models/ValidationError.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "ui/subscribers/TagEditDialog.h"
#include "ui/theme/TextTone.h"
#include "utils/Logger.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.dialogs.manage_tags_dialog"));

namespace {

// The values are used as table column indexes, so they must match the order of the header labels
// and the column count set in the constructor.
enum Column { NAME, DESCRIPTION, COLOR, USAGE };

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

ManageTagsDialog::ManageTagsDialog(Session& session, QWidget* parent)
    : WithContextHelp<WithGeometryPersistence<QDialog>>(parent), session_(session) {
    setWindowTitle(QStringLiteral("Manage Tags"));
    setModal(true);
    setMinimumSize(500, 350);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Manage subscriber tags. Tags with usage count > 0 are in use."), this);
    intro->setStyleSheet(tone_style(TextTone::MUTED));
    layout->addWidget(intro);

    auto* buttons = new QHBoxLayout();
    add_button_ = new QPushButton(QStringLiteral("+ Add Tag"), this);
    edit_button_ = new QPushButton(QStringLiteral("Edit"), this);
    delete_button_ = new QPushButton(QStringLiteral("Delete"), this);
    refresh_button_ = new QPushButton(QStringLiteral("Refresh Counts"), this);
    refresh_button_->setToolTip(QStringLiteral("Recalculate usage counts from subscriber data"));
    edit_button_->setEnabled(false);
    delete_button_->setEnabled(false);
    buttons->addWidget(add_button_);
    buttons->addWidget(edit_button_);
    buttons->addWidget(delete_button_);
    buttons->addStretch();
    buttons->addWidget(refresh_button_);
    layout->addLayout(buttons);

    table_ = new QTableWidget(0, 4, this);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Color"), QStringLiteral("Usage")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setVisible(false);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(NAME, QHeaderView::Stretch);
    header->setSectionResizeMode(DESCRIPTION, QHeaderView::Stretch);
    header->setSectionResizeMode(COLOR, QHeaderView::Fixed);
    header->setSectionResizeMode(USAGE, QHeaderView::Fixed);
    header->resizeSection(COLOR, 80);
    header->resizeSection(USAGE, 80);
    layout->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(add_button_, &QPushButton::clicked, this, &ManageTagsDialog::add_tag);
    connect(edit_button_, &QPushButton::clicked, this, &ManageTagsDialog::edit_selected_tag);
    connect(delete_button_, &QPushButton::clicked, this, &ManageTagsDialog::delete_selected_tag);
    connect(refresh_button_, &QPushButton::clicked, this, &ManageTagsDialog::refresh_counts);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Keeps Edit and Delete in step with the selection, so they are enabled only while a row
    // yields a tag id.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const bool selected = selected_tag_id().has_value();
        edit_button_->setEnabled(selected);
        delete_button_->setEnabled(selected);
    });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { edit_selected_tag(); });

    // Has to come after the table and the buttons are created, because load_tags() uses them.
    load_tags();
    _restore_geometry();
}

// Rebuilds the table from the database. If reading fails, the error is only logged and the table
// ends up empty.
void ManageTagsDialog::load_tags() {
    std::vector<Tag> tags;
    try {
        tags = TagRepository(session_).get_all_sorted();
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to load tags: %1").arg(QString::fromUtf8(e.what())));
    }
    // A selection is tied to row numbers, and after a reload the same row may hold another tag. It
    // is dropped so that Edit and Delete cannot act on a tag the user did not pick.
    table_->clearSelection();
    table_->setRowCount(static_cast<int>(tags.size()));
    for (int row = 0; row < static_cast<int>(tags.size()); ++row) {
        const Tag& tag = tags[static_cast<size_t>(row)];
        QTableWidgetItem* name = cell(tag.name());
        // The id is stored with the name cell for selected_tag_id(). The dereference requires that
        // tags read from the repository carry an id.
        name->setData(Qt::UserRole, *tag.id());
        table_->setItem(row, NAME, name);
        table_->setItem(row, DESCRIPTION, cell(tag.description()));
        QTableWidgetItem* colour = cell(tag.color());
        // A tag without a colour keeps the table's normal background.
        if (!tag.color().isEmpty())
            colour->setBackground(QColor(tag.color()));
        table_->setItem(row, COLOR, colour);
        QTableWidgetItem* usage = cell(QString::number(tag.usage_count()));
        usage->setTextAlignment(Qt::AlignCenter);
        table_->setItem(row, USAGE, usage);
    }
    edit_button_->setEnabled(false);
    delete_button_->setEnabled(false);
}

// Selecting a row selects its cells, so whichever item comes first gives the row, and the id is
// then taken from that row's name cell. Returns nullopt when nothing is selected.
std::optional<qint64> ManageTagsDialog::selected_tag_id() const {
    const QList<QTableWidgetItem*> items = table_->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    const QTableWidgetItem* name = table_->item(items.front()->row(), NAME);
    if (!name)
        return std::nullopt;
    return name->data(Qt::UserRole).toLongLong();
}

void ManageTagsDialog::warn(const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Error"), text);
}

// Reads the tag anew instead of trusting the table, which may be out of date. Without a selection
// it returns nullopt silently; a missing tag and a failed read both lead to the same warning, and
// the failed read is logged as well. Callers simply stop on nullopt.
std::optional<Tag> ManageTagsDialog::load_selected_tag() {
    const std::optional<qint64> id = selected_tag_id();
    if (!id)
        return std::nullopt;
    std::optional<Tag> tag;
    try {
        tag = TagRepository(session_).get_by_id(*id);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to load tag %1: %2").arg(*id).arg(QString::fromUtf8(e.what())));
    }
    if (!tag) {
        warn(QStringLiteral("Tag not found."));
        // Reloads so that a row whose tag no longer exists disappears.
        load_tags();
    }
    return tag;
}

// Runs the change and commits it only if it did not throw. By the time the catch block runs, the
// guard has already been destroyed, so it is not held while the warning box waits for the user.
// Returns true only after a commit, which callers use to decide whether to announce the change.
bool ManageTagsDialog::commit_change(const std::function<void()>& change) {
    try {
        TransactionGuard guard(session_, QStringLiteral("tag change"));
        change();
        guard.commit();
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Tag change refused: %1").arg(QString::fromUtf8(e.what())));
        warn(QString::fromUtf8(e.what()));
        return false;
    }
    // On success only: the reload also clears the selection, so Edit and Delete are disabled until
    // a row is picked again.
    load_tags();
    return true;
}

void ManageTagsDialog::add_tag() {
    TagEditDialog editor(this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const QVariantMap data = editor.get_data();
    // The lambda can capture local variables by reference because commit_change calls it before
    // returning.
    if (commit_change([&] {
            TagRepository(session_).create_tag(data.value("name").toString(), data.value("description").toString(),
                                               data.value("color").toString());
        }))
        emit tags_changed();
}

// Edits a freshly read copy of the tag. The name check, the renaming in the subscribers and the
// tag's own update happen inside one commit_change call, so an exception in any of them skips the
// commit for the whole edit.
void ManageTagsDialog::edit_selected_tag() {
    std::optional<Tag> tag = load_selected_tag();
    if (!tag)
        return;
    TagEditDialog editor(this, tag);
    if (editor.exec() != QDialog::Accepted)
        return;
    const QVariantMap data = editor.get_data();
    const QString name = data.value("name").toString();
    if (commit_change([&] {
            TagRepository repo(session_);
            // A change of case alone, such as "News" to "news", skips the lookup, as it is still
            // the same tag. For other names the tag's own id is passed along. The exception leaves
            // the lambda, and commit_change shows its text to the user.
            if (name.compare(tag->name(), Qt::CaseInsensitive) != 0 && repo.name_exists(name, tag->id()))
                throw ValidationError(QStringLiteral("Tag with name '%1' already exists").arg(name));
            // Copied before set_name() overwrites it, since renaming in the subscribers needs both
            // names. The comparison below uses the name the tag holds after set_name(), and it is
            // case-sensitive, so "News" to "news" is carried over to the subscribers too.
            const QString old_name = tag->name();
            tag->set_name(name);
            // The name lives on in every subscriber's tags text: rename it there too.
            if (tag->name() != old_name)
                SubscriberRepository(session_).rename_tag(old_name, tag->name());
            tag->set_description(data.value("description").toString());
            tag->set_color(data.value("color").toString());
            repo.update(*tag);
        }))
        emit tags_changed();
}

void ManageTagsDialog::delete_selected_tag() {
    const std::optional<Tag> tag = load_selected_tag();
    if (!tag)
        return;
    QMessageBox::StandardButton answer;
    // A tag in use gets a stronger warning that names the count. Both questions preselect No, so
    // pressing Enter alone deletes nothing.
    if (tag->usage_count() > 0) {
        answer = QMessageBox::warning(this, QStringLiteral("Confirm Delete"),
                                      QStringLiteral("Tag '%1' is used by %2 subscriber(s).\n\n"
                                                     "Deleting this tag will NOT remove it from existing subscribers.\n"
                                                     "Are you sure you want to delete it?")
                                          .arg(tag->name())
                                          .arg(tag->usage_count()),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    } else {
        answer = QMessageBox::question(this, QStringLiteral("Confirm Delete"),
                                       QStringLiteral("Are you sure you want to delete tag '%1'?").arg(tag->name()),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    }
    if (answer != QMessageBox::Yes)
        return;
    if (commit_change([&] { TagRepository(session_).delete_record(*tag); }))
        emit tags_changed();
}

// commit_change has already reloaded the table when the message appears, so the new counts are
// visible behind it. On failure it has shown the error itself, and nothing more is said here.
void ManageTagsDialog::refresh_counts() {
    if (!commit_change([&] { TagRepository(session_).recalculate_all_usage_counts(); }))
        return;
    QMessageBox::information(this, QStringLiteral("Counts Refreshed"),
                             QStringLiteral("Tag usage counts have been recalculated."));
}

} // namespace brevlon
