/*
 * Runs a CSV import as a dialog of three pages: choose a file, map its columns, import. step_
 * holds the current page and is also the index into the stack and the step labels; show_step()
 * changes it, and update_navigation() derives the buttons from it and the page's validity. Signals
 * from the pages refresh the buttons, and a chosen file also fills the mapping page. Accepting and
 * rejecting both end in done(), which stops the import.
 */
#include "ui/wizards/CSVImportWizard.h"

#include "ui/wizards/ColumnMappingStep.h"
#include "ui/wizards/FileSelectionStep.h"
#include "ui/wizards/ImportProgressStep.h"
#include "utils/Logger.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.csv_import_wizard"));

namespace {

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

CSVImportWizard::CSVImportWizard(Session* session, QWidget* parent, const QString& initial_file)
    : WithGeometryPersistence<QDialog>(parent), session_(session) {
    setWindowTitle(QStringLiteral("Import Subscribers from CSV"));
    setMinimumSize(700, 550);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setStyleSheet(QStringLiteral("background-color: #f5f5f5;"));
    auto* bar_layout = new QHBoxLayout(bar);
    bar_layout->setContentsMargins(20, 12, 20, 12);
    const QStringList names{QStringLiteral("1. Select File"), QStringLiteral("2. Map Columns"),
                            QStringLiteral("3. Import")};
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0) {
            auto* arrow = new QLabel(QStringLiteral("→"), bar);
            arrow->setStyleSheet(QStringLiteral("color: #ccc;"));
            bar_layout->addWidget(arrow);
        }
        auto* label = new QLabel(names[i], bar);
        step_labels_ << label;
        bar_layout->addWidget(label);
    }
    bar_layout->addStretch();
    layout->addWidget(bar);
    layout->addWidget(separator(this));

    stack_ = new QStackedWidget(this);
    file_step_ = new FileSelectionStep(stack_);
    mapping_step_ = new ColumnMappingStep(stack_);
    progress_step_ = new ImportProgressStep(stack_);
    // The order of insertion sets the stack indexes, which must match the step numbers 0, 1 and 2
    // used in show_step(), update_navigation() and go_next().
    stack_->addWidget(file_step_);
    stack_->addWidget(mapping_step_);
    stack_->addWidget(progress_step_);
    layout->addWidget(stack_, 1);
    layout->addWidget(separator(this));

    auto* nav = new QWidget(this);
    nav->setStyleSheet(QStringLiteral("background-color: #f5f5f5;"));
    auto* nav_layout = new QHBoxLayout(nav);
    nav_layout->setContentsMargins(20, 12, 20, 12);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), nav);
    back_ = new QPushButton(QStringLiteral("Back"), nav);
    next_ = new QPushButton(QStringLiteral("Next"), nav);
    nav_layout->addWidget(cancel_);
    nav_layout->addStretch();
    nav_layout->addWidget(back_);
    nav_layout->addWidget(next_);
    layout->addWidget(nav);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(back_, &QPushButton::clicked, this, &CSVImportWizard::go_back);
    connect(next_, &QPushButton::clicked, this, &CSVImportWizard::go_next);
    // Refills the mapping page for each file selected, also after going back. An empty preview
    // gives an empty sample row, since front() must not be called on an empty list.
    connect(file_step_, &FileSelectionStep::file_selected, this,
            [this](const QString&, const QStringList& headers, const QList<QStringList>& preview) {
                mapping_step_->set_columns(headers, preview.isEmpty() ? QStringList() : preview.front(),
                                           file_step_->survey());
                update_navigation();
            });
    connect(mapping_step_, &ColumnMappingStep::mapping_changed, this, &CSVImportWizard::update_navigation);
    connect(progress_step_, &ImportProgressStep::import_complete, this, &CSVImportWizard::update_navigation);
    connect(progress_step_, &ImportProgressStep::import_failed, this, &CSVImportWizard::update_navigation);

    // Has to follow the creation of labels, pages and buttons, because it uses them all.
    show_step(0);
    _restore_geometry();
    logger.info(QStringLiteral("CSVImportWizard initialized"));

    if (!initial_file.isEmpty()) {
        // Runs from the event loop after the constructor has returned, and the dialog as context
        // cancels it if destroyed earlier. A path that does not exist by then is dropped silently
        // and the first page stays as it is.
        QTimer::singleShot(100, this, [this, initial_file] {
            if (!QFileInfo::exists(initial_file))
                return;
            logger.info(QStringLiteral("Pre-loaded file: %1").arg(initial_file));
            file_step_->load_file(initial_file);
        });
    }
}

void CSVImportWizard::show_step(int step) {
    step_ = step;
    stack_->setCurrentIndex(step);
    // At step 1 the first label turns green as done, the second is highlighted and the third stays
    // grey.
    for (int i = 0; i < step_labels_.size(); ++i) {
        if (i < step)
            step_labels_[i]->setStyleSheet(QStringLiteral("font-weight: bold; color: #27ae60;"));
        else if (i == step)
            step_labels_[i]->setStyleSheet(QStringLiteral(
                "font-weight: bold; color: #2c3e50; background-color: white; border-radius: 4px; padding: 4px 8px;"));
        else
            step_labels_[i]->setStyleSheet(QStringLiteral("color: #999;"));
    }
    update_navigation();
}

void CSVImportWizard::update_navigation() {
    switch (step_) {
    case 0:
        next_->setText(QStringLiteral("Next"));
        next_->setEnabled(file_step_->is_valid());
        back_->setEnabled(false);
        break;
    case 1:
        next_->setText(QStringLiteral("Import"));
        next_->setEnabled(mapping_step_->is_valid());
        back_->setEnabled(true);
        break;
    // Close stays enabled while an import runs, because go_next() then treats the click as a
    // cancel. Back is off, so the mapping cannot be reached from this page.
    default:
        next_->setText(QStringLiteral("Close"));
        next_->setEnabled(true);
        back_->setEnabled(false);
        break;
    }
}

void CSVImportWizard::go_next() {
    if (step_ == 0) {
        if (file_step_->is_valid())
            show_step(1);
    } else if (step_ == 1) {
        if (!mapping_step_->is_valid())
            return;
        // The page is switched first so that signals sent during start_import() find step_ at 2
        // when they refresh the buttons. survey() is dereferenced untested, so it must hold a
        // value once the file page is valid. The two options go by position: consent first, then
        // updating.
        show_step(2);
        progress_step_->start_import(*file_step_->survey(), mapping_step_->get_mappings(),
                                     {mapping_step_->get_assume_consent(), mapping_step_->get_update_existing()});
    } else {
        if (progress_step_->is_running()) {
            reject(); // stops the import, which rolls back
            return;
        }
        // Without a result nothing is announced, yet the dialog still closes as accepted.
        if (const auto& result = progress_step_->get_result())
            emit import_completed(result->imported);
        accept();
    }
}

void CSVImportWizard::go_back() {
    if (step_ == 1)
        show_step(0);
}

// accept() and reject() both come here, and so does the window's close button through reject(), so
// one override covers them. It also runs when no import was started, which stop() has to accept.
void CSVImportWizard::done(int result) {
    progress_step_->stop();
    WithGeometryPersistence<QDialog>::done(result);
}

} // namespace brevlon
