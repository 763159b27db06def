#pragma once

#include "repositories/SubscriberSelection.h"
#include "ui/subscribers/BulkOperationRequest.h"

#include <QWidget>

namespace brevlon {

class BulkOperationsToolbar;
class Session;
class SubscriberFilterWidget;
class SubscriberListView;

// The subscriber page as the window shows it: the filter bar (search,
// consent status, tag) above the list, and the bulk toolbar working on the
// list's selection, or on every subscriber the filter matches. Bulk actions
// leave as requests; the window runs them.
class SubscriberPageView : public QWidget {
    Q_OBJECT

  public:
    explicit SubscriberPageView(Session& session, QWidget* parent = nullptr);

    // The filter's criteria as the page's queries take them.
    SubscriberFilter filter() const;
    // Refills the tag choice from the tags subscribers carry.
    void refresh_tags();

    SubscriberFilterWidget* filter_widget() const { return filter_; }
    BulkOperationsToolbar* bulk_toolbar() const { return toolbar_; }
    SubscriberListView* list_view() const { return list_; }

  signals:
    void bulk_requested(const brevlon::BulkOperationRequest& request);
    void export_requested();

  private:
    void select_all_matching();

    Session& session_;
    SubscriberFilterWidget* filter_ = nullptr;
    BulkOperationsToolbar* toolbar_ = nullptr;
    SubscriberListView* list_ = nullptr;
};

} // namespace brevlon
