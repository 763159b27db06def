// Segment commands of the main window: the editor, duplicate and delete.
// The segment service commits each of its operations itself.
#include "database/Session.h"
#include "services/segmentation/SegmentService.h"
#include "ui/MainWindow.h"
#include "ui/segmentation/SegmentEditorDialog.h"
#include "ui/segmentation/SegmentListView.h"
#include "utils/Logger.h"

#include <QMessageBox>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.main_window"));

// nullopt tells the editor that there is no segment to load.
void MainWindow::new_segment() {
    open_segment_editor(std::nullopt);
}

// A segment that cannot be read and one that no longer exists end in the same warning; the log
// tells the two apart, as it has an entry for the read error.
void MainWindow::edit_segment(qint64 id) {
    std::optional<Segment> segment;
    try {
        segment = segments_->get(id);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to load segment %1: %2").arg(id).arg(QString::fromUtf8(e.what())));
    }
    if (!segment) {
        QMessageBox::warning(this, QStringLiteral("Segment Not Found"),
                             QStringLiteral("Could not find segment with ID %1.").arg(id));
        bring_to_front();
        return;
    }
    open_segment_editor(segment);
}

// Shared by new_segment() and edit_segment(). The list and status line are updated from the saved
// signal, so closing the editor without saving leaves both alone.
void MainWindow::open_segment_editor(const std::optional<Segment>& segment) {
    SegmentEditorDialog dialog(*segments_, segment, this);
    connect(&dialog, &SegmentEditorDialog::saved, this, [this](const Segment& saved) {
        segment_view_->refresh();
        show_status(QStringLiteral("Segment '%1' saved successfully").arg(saved.name()), 3000);
    });
    dialog.exec();
    bring_to_front();
}

// A source that is already gone ends the command silently. After a failure the list is still
// refreshed, once the error box has closed.
void MainWindow::duplicate_segment(qint64 id) {
    try {
        const std::optional<Segment> source = segments_->get(id);
        if (!source)
            return;
        QString name = source->name() + QStringLiteral(" (Copy)");
        // Tries names until one is free: "Donors (Copy)", then "Donors (Copy 2)", then "Donors
        // (Copy 3)". arg(n) applies to the suffix alone, so a "%1" inside the segment's own name
        // is left as it is.
        for (int n = 2; segments_->get_by_name(name); ++n)
            name = source->name() + QStringLiteral(" (Copy %1)").arg(n);
        segments_->duplicate(id, name);
        show_status(QStringLiteral("Segment '%1' saved successfully").arg(name), 3000);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Failed to duplicate segment: %1").arg(message));
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("Failed to duplicate segment: %1").arg(message));
        bring_to_front();
    }
    segment_view_->refresh();
}

// The segment is read before it is deleted, because the status message needs its name afterwards.
// An exception returns early, so the success message is not shown.
void MainWindow::delete_segment(qint64 id) {
    std::optional<Segment> segment;
    try {
        segment = segments_->get(id);
        if (!segment)
            return;
        segments_->delete_segment(id);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Failed to delete segment: %1").arg(message));
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("Failed to delete segment: %1").arg(message));
        bring_to_front();
        return;
    }
    segment_view_->refresh();
    show_status(QStringLiteral("Segment '%1' deleted").arg(segment->name()), 3000);
}

} // namespace brevlon
