/*
 * Joins the filter bar, the bulk toolbar and the list into one page and passes selections between
 * them. A filter change empties the toolbar's selection and reloads the list from page 0. The
 * toolbar's selection comes either from the table's rows or from a query for every match, and
 * whichever was set last counts. Bulk and export requests are passed on as signals.
 */
#include "ui/subscribers/SubscriberPageView.h"

#include "repositories/SubscriberBulkRepository.h"
#include "repositories/SubscriberRepository.h"
#include "ui/subscribers/BulkOperationsToolbar.h"
#include "ui/subscribers/SubscriberFilterWidget.h"
#include "ui/subscribers/SubscriberListView.h"
#include "utils/Logger.h"

#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.subscribers.subscriber_page"));

SubscriberPageView::SubscriberPageView(Session& session, QWidget* parent) : QWidget(parent), session_(session) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    filter_ = new SubscriberFilterWidget(this);
    toolbar_ = new BulkOperationsToolbar(this);
    list_ = new SubscriberListView(this);
    // The filter bar's search replaces the list's own search box.
    list_->search_box()->hide();
    layout->addWidget(filter_);
    layout->addWidget(toolbar_);
    layout->addWidget(list_, 1);

    connect(filter_, &SubscriberFilterWidget::filter_changed, this, [this] {
        // The ids held by the toolbar were chosen under the old filter, so they are dropped before
        // the new rows load.
        toolbar_->clear_selection();
        list_->load_page(0);
    });
    connect(list_, &SubscriberListView::selection_changed, this,
            [this](const QList<qint64>& ids) { toolbar_->set_selection(ids, SelectionMode::CURRENT_PAGE); });
    // Selects only the rows of the loaded page. The ids reach the toolbar through the list's
    // selection_changed.
    connect(toolbar_, &BulkOperationsToolbar::select_all_page_requested, list_->table(), &QTableView::selectAll);
    connect(toolbar_, &BulkOperationsToolbar::select_all_filtered_requested, this,
            &SubscriberPageView::select_all_matching);
    // Both are cleared because a selection of all matches lives only in the toolbar; with no row
    // selected, clearing the table would send no signal.
    connect(toolbar_, &BulkOperationsToolbar::clear_selection_requested, this, [this] {
        list_->clear_selection();
        toolbar_->clear_selection();
    });
    connect(toolbar_, &BulkOperationsToolbar::bulk_operation_requested, this, &SubscriberPageView::bulk_requested);
    connect(toolbar_, &BulkOperationsToolbar::export_requested, this, &SubscriberPageView::export_requested);
    refresh_tags();
}

// For ALL the consent condition is left unset. Only the first chosen tag is used, and value(0)
// copes with an empty list.
SubscriberFilter SubscriberPageView::filter() const {
    const FilterCriteria criteria = filter_->criteria();
    SubscriberFilter filter;
    filter.search_text = criteria.search_text;
    if (criteria.consent_status != ConsentStatus::ALL)
        filter.consented = criteria.consent_status == ConsentStatus::CONSENTED;
    filter.tag = criteria.tags.value(0);
    return filter;
}

// If the query throws, the error is logged and the tag choice stays as it was, so the constructor
// still finishes.
void SubscriberPageView::refresh_tags() {
    try {
        filter_->set_available_tags(SubscriberRepository(session_).get_all_tags());
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to load tags: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Stores the ids that match at this moment, across all pages, without touching the table. The next
// selection change in the table replaces them.
void SubscriberPageView::select_all_matching() {
    try {
        toolbar_->set_selection(SubscriberBulkRepository(session_).ids(SubscriberSelection::matching(filter())),
                                SelectionMode::FILTERED);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to select the matching subscribers: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace brevlon
