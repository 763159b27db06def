/*
 * Keeps the current page, the page size and the record total, and redraws the whole bar from them
 * in refresh. Buttons, shortcuts and typed page numbers end in go_to, which moves, refreshes and
 * then emits page_changed. Choosing a page size emits page_size_changed first and page_changed
 * after it. The public setters change the same state silently, so an owner can answer a signal by
 * setting a new total without starting a loop. build_layout has to run before the first refresh,
 * which writes to the widgets it creates.
 */
#include "ui/common/PaginationWidget.h"

#include "ui/theme/ScaledStyle.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.components.pagination_widget"));

const QList<int> PaginationWidget::DEFAULT_PAGE_SIZES{25, 50, 100, 200};

namespace {

// "1,234": comma-grouped whatever the user's locale.
QString grouped(qint64 number) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(number);
}

QPushButton* nav_button(const QString& text, const QString& tooltip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tooltip);
    // At least the designed width, more when the font needs it.
    follow_scale(button, [button] { button->setMinimumWidth(scaled(40)); });
    return button;
}

} // namespace

PaginationWidget::PaginationWidget(QWidget* parent, int page_size, const QList<int>& page_sizes)
    : PaginationWidget(parent, page_size, page_sizes, Options()) {}

PaginationWidget::PaginationWidget(QWidget* parent, int page_size, const QList<int>& page_sizes, const Options& options)
    : QWidget(parent), options_(options), page_sizes_(page_sizes.isEmpty() ? DEFAULT_PAGE_SIZES : page_sizes) {
    // From here on page_size_ is one of page_sizes_; the combo box index depends on that. The
    // sizes on offer must be positive, because total_pages divides by this value.
    page_size_ = page_sizes_.contains(page_size) ? page_size : page_sizes_.first();
    build_layout();
    refresh();
}

void PaginationWidget::build_layout() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    first_button_ = nav_button(QStringLiteral("|<"), QStringLiteral("First page (Ctrl+Home)"), this);
    previous_button_ = nav_button(QStringLiteral("<"), QStringLiteral("Previous page (Page Up)"), this);
    next_button_ = nav_button(QStringLiteral(">"), QStringLiteral("Next page (Page Down)"), this);
    last_button_ = nav_button(QStringLiteral(">|"), QStringLiteral("Last page (Ctrl+End)"), this);

    page_box_ = new QSpinBox(this);
    page_box_->setMinimum(1);
    page_box_->setAlignment(Qt::AlignCenter);
    // Only a finished entry moves the page, not every keystroke.
    page_box_->setKeyboardTracking(false);
    of_label_ = new QLabel(QStringLiteral("of 1"), this);

    size_box_ = new QComboBox(this);
    follow_scale(this, [this, layout] {
        layout->setSpacing(scaled(8));
        page_box_->setMinimumWidth(scaled(70));
        size_box_->setMinimumWidth(scaled(70));
    });
    for (int size : page_sizes_)
        size_box_->addItem(QString::number(size), size);
    // Done before the signals are connected below, so the initial choice does not reach
    // on_page_size_chosen.
    size_box_->setCurrentIndex(static_cast<int>(page_sizes_.indexOf(page_size_)));

    record_label_ = new QLabel(this);

    layout->addWidget(first_button_);
    layout->addWidget(previous_button_);
    layout->addWidget(new QLabel(QStringLiteral("Page"), this));
    layout->addWidget(page_box_);
    layout->addWidget(of_label_);
    layout->addWidget(next_button_);
    layout->addWidget(last_button_);
    layout->addStretch();
    if (options_.page_size_choice) {
        layout->addWidget(new QLabel(QStringLiteral("Show"), this));
        layout->addWidget(size_box_);
        layout->addWidget(new QLabel(QStringLiteral("per page"), this));
        layout->addStretch();
    } else {
        // The box exists even without the choice, because set_page_size writes to it. It is in no
        // layout here, so it has to be hidden.
        size_box_->hide();
    }
    layout->addWidget(record_label_);

    connect(first_button_, &QPushButton::clicked, this, [this] { go_to(0); });
    connect(previous_button_, &QPushButton::clicked, this, [this] { go_to(current_page_ - 1); });
    connect(next_button_, &QPushButton::clicked, this, [this] { go_to(current_page_ + 1); });
    connect(last_button_, &QPushButton::clicked, this, [this] { go_to(total_pages() - 1); });
    connect(page_box_, &QSpinBox::valueChanged, this, &PaginationWidget::on_page_typed);
    connect(size_box_, &QComboBox::currentIndexChanged, this, &PaginationWidget::on_page_size_chosen);

    const QList<std::pair<QKeySequence, QPushButton*>> keys{
        {QKeySequence(Qt::CTRL | Qt::Key_Home), first_button_},
        {QKeySequence(Qt::Key_PageUp), previous_button_},
        {QKeySequence(Qt::Key_PageDown), next_button_},
        {QKeySequence(Qt::CTRL | Qt::Key_End), last_button_},
    };
    // The page box's editor would claim Ctrl+Home and Ctrl+End for itself.
    page_box_->installEventFilter(this);
    // The event filter stays installed either way, so these keys can also reach shortcuts bound
    // outside the pager.
    if (!options_.shortcuts)
        return;
    for (const auto& [sequence, button] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        // The keys work while the focus is on this widget or inside it, not across the whole
        // window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Going through click() means a disabled button ignores its key, so the shortcuts stop at
        // the first and last page just as the mouse does.
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
}

bool PaginationWidget::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends ShortcutOverride before a shortcut fires; a focused widget that accepts it keeps
    // the key for itself.
    if (watched == page_box_ && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys on the numeric pad carry KeypadModifier, which would fail the exact comparisons
        // below.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool ours =
            (modifiers == Qt::ControlModifier && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) ||
            (modifiers == Qt::NoModifier && (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown));
        if (ours) {
            // Left unaccepted, so the shortcuts get the key.
            event->ignore();
            // Returning true keeps the event from the spin box, which could otherwise accept it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Rounds up: 101 records at 50 per page give (101 + 49) / 50 = 3. An empty list still counts as
// one page, which keeps page 0 valid. The sum is made in 64 bits because a total near the int
// limit would overflow.
int PaginationWidget::total_pages() const {
    if (total_records_ <= 0)
        return 1;
    return static_cast<int>((static_cast<qint64>(total_records_) + page_size_ - 1) / page_size_);
}

int PaginationWidget::start_record() const {
    if (total_records_ <= 0)
        return 0;
    // The page is 0-based and the record number 1-based: page 2 at 50 per page starts at 101.
    return static_cast<int>(static_cast<qint64>(current_page_) * page_size_ + 1);
}

int PaginationWidget::end_record() const {
    if (total_records_ <= 0)
        return 0;
    // On a short last page the total wins: page 2 of 120 records at 50 per page gives min(150,
    // 120) = 120.
    return static_cast<int>(std::min<qint64>(static_cast<qint64>(start_record()) + page_size_ - 1, total_records_));
}

void PaginationWidget::set_total_records(int total) {
    total_records_ = std::max(total, 0);
    // The new total must be stored first, since total_pages reads it. With 50 per page, going from
    // 500 records to 120 moves page 9 back to page 2.
    current_page_ = std::min(current_page_, total_pages() - 1);
    refresh();
}

void PaginationWidget::set_current_page(int page) {
    current_page_ = std::clamp(page, 0, total_pages() - 1);
    refresh();
}

void PaginationWidget::set_page_size(int size) {
    if (!page_sizes_.contains(size)) {
        logger.warning(QStringLiteral("Invalid page size %1, using default").arg(size));
        size = page_sizes_.first();
    }
    page_size_ = size;
    {
        const QSignalBlocker blocker(size_box_);
        size_box_->setCurrentIndex(static_cast<int>(page_sizes_.indexOf(size)));
    }
    // The old page number would point at different records under the new size, so paging starts
    // over.
    current_page_ = 0;
    refresh();
}

void PaginationWidget::reset() {
    // The page size survives a reset.
    current_page_ = 0;
    total_records_ = 0;
    refresh();
}

void PaginationWidget::refresh() {
    const int pages = total_pages();
    {
        // Both calls below can emit valueChanged, which on_page_typed would take for a user's
        // entry. After set_page_size the page is 0, but cutting the maximum to 5 while the box
        // shows 8 would give 5, and go_to(4) would move there and emit.
        const QSignalBlocker blocker(page_box_);
        // The maximum goes first because setValue clamps to it.
        page_box_->setMaximum(pages);
        page_box_->setValue(current_page_ + 1);
    }
    of_label_->setText(QStringLiteral("of %1").arg(pages));
    const bool at_first = current_page_ == 0;
    const bool at_last = current_page_ >= pages - 1;
    first_button_->setEnabled(!at_first);
    previous_button_->setEnabled(!at_first);
    next_button_->setEnabled(!at_last);
    last_button_->setEnabled(!at_last);
    const QString noun = options_.record_noun;
    if (total_records_ == 0) {
        record_label_->setText(QStringLiteral("0 ") + (noun.isEmpty() ? QStringLiteral("records") : noun));
    } else {
        QString text = QStringLiteral("Showing %1-%2 of %3")
                           .arg(grouped(start_record()), grouped(end_record()), grouped(total_records_));
        if (!noun.isEmpty())
            text += QLatin1Char(' ') + noun;
        record_label_->setText(text);
    }
}

void PaginationWidget::go_to(int page) {
    // Drops moves past either end and moves to the page already shown, so neither emits.
    if (page < 0 || page >= total_pages() || page == current_page_)
        return;
    current_page_ = page;
    refresh();
    // Emitted after the state and the display are updated, so a slot that reads current_page()
    // gets the new page.
    emit page_changed(current_page_, page_size_);
}

void PaginationWidget::on_page_typed(int number) {
    go_to(number - 1);
}

void PaginationWidget::on_page_size_chosen(int index) {
    const int size = size_box_->itemData(index).toInt();
    // Without a selection the index is -1 and nothing changes.
    if (index < 0 || size == page_size_)
        return;
    page_size_ = size;
    current_page_ = 0;
    refresh();
    emit page_size_changed(page_size_);
    // Sent even if the page was 0 already, because the same page now covers a different range of
    // records.
    emit page_changed(current_page_, page_size_);
}

} // namespace brevlon
