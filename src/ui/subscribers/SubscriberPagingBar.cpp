/*
 * Draws the paging row from the numbers given to show_state() and reports clicks and typed pages
 * as signals. It keeps no page of its own, so a click changes nothing here until the owner calls
 * show_state() again. Pages are 0-based in the code and 1-based on screen.
 */
#include "ui/subscribers/SubscriberPagingBar.h"

#include "ui/common/NumberText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace brevlon {

namespace {

QPushButton* paging_button(const QString& text, const QString& tooltip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tooltip);
    button->setFixedWidth(40);
    return button;
}

} // namespace

SubscriberPagingBar::SubscriberPagingBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    first_ = paging_button(QStringLiteral("|<"), QStringLiteral("First page (Ctrl+Home)"), this);
    previous_ = paging_button(QStringLiteral("<"), QStringLiteral("Previous page (Page Up)"), this);
    next_ = paging_button(QStringLiteral(">"), QStringLiteral("Next page (Page Down)"), this);
    last_ = paging_button(QStringLiteral(">|"), QStringLiteral("Last page (Ctrl+End)"), this);
    page_box_ = new QSpinBox(this);
    page_box_->setMinimum(1);
    page_box_->setMaximum(1);
    page_box_->setFixedWidth(60);
    // A typed number counts once it is complete, not at every digit.
    page_box_->setKeyboardTracking(false);
    of_label_ = new QLabel(QStringLiteral("of 1"), this);
    record_label_ = new QLabel(QStringLiteral("0 subscribers"), this);

    layout->addWidget(first_);
    layout->addWidget(previous_);
    layout->addWidget(new QLabel(QStringLiteral("Page"), this));
    layout->addWidget(page_box_);
    layout->addWidget(of_label_);
    layout->addWidget(next_);
    layout->addWidget(last_);
    layout->addStretch();
    layout->addWidget(record_label_);

    connect(first_, &QPushButton::clicked, this, &SubscriberPagingBar::first_clicked);
    connect(previous_, &QPushButton::clicked, this, &SubscriberPagingBar::previous_clicked);
    connect(next_, &QPushButton::clicked, this, &SubscriberPagingBar::next_clicked);
    connect(last_, &QPushButton::clicked, this, &SubscriberPagingBar::last_clicked);
    // The box shows page 1 for page 0, hence the minus one.
    connect(page_box_, &QSpinBox::valueChanged, this, [this](int number) { emit page_entered(number - 1); });
    // Starts as a single empty page, which leaves all four buttons disabled.
    show_state(0, 1, 50, 0, 0);
}

// With page 2, 3 pages, size 50, 20 rows and a total of 120, the box shows 3, Next and Last are
// disabled, and the label reads "Showing 101-120 of 120 subscribers".
void SubscriberPagingBar::show_state(int page, int total_pages, int page_size, int rows, qint64 total) {
    // An empty list has no pages but is still shown as "of 1".
    const int pages = std::max(1, total_pages);
    {
        // Without the blocker, these calls would emit page_entered as if the user had typed a
        // number. The maximum is set first because setValue() cuts off anything above it.
        const QSignalBlocker blocker(page_box_);
        page_box_->setMaximum(pages);
        page_box_->setValue(page + 1);
    }
    of_label_->setText(QStringLiteral("of %1").arg(pages));
    first_->setEnabled(page + 1 > 1);
    previous_->setEnabled(page + 1 > 1);
    next_->setEnabled(page + 1 < pages);
    last_->setEnabled(page + 1 < pages);
    // The formula below would give "Showing 1-0" for an empty list.
    if (total == 0) {
        record_label_->setText(QStringLiteral("0 subscribers"));
        return;
    }
    // Widened before multiplying, so a high page number cannot overflow int.
    const qint64 start = static_cast<qint64>(page) * page_size + 1;
    const qint64 end = std::min(start + rows - 1, total);
    record_label_->setText(
        QStringLiteral("Showing %1-%2 of %3 subscribers").arg(start).arg(end).arg(with_thousands(total)));
}

} // namespace brevlon
