/*
 * Shows a bold title above a grey notice, kept at the middle of the page's height by equal
 * stretches above and below. The label and notice() both take their text from notice_, which is
 * set before the constructor body runs.
 */
#include "ui/common/UnavailablePage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brevlon {

UnavailablePage::UnavailablePage(const QString& title, QWidget* parent)
    : QWidget(parent), notice_(QStringLiteral("This page is not available in this version yet.")) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* heading = new QLabel(title, this);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* label = new QLabel(notice_, this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #7f8c8d;"));
    layout->addWidget(heading);
    layout->addWidget(label);
    layout->addStretch();
}

QString UnavailablePage::notice() const {
    return notice_;
}

} // namespace brevlon
