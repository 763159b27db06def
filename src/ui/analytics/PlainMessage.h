#pragma once

#include <QMessageBox>

namespace brevlon::plain_message {

// Texts from outside (server answers, bounce reasons, addresses) are cut to
// a readable length; everything in these boxes is shown as plain text.
QString readable(const QString& outside_text, int limit = 300);
// A tooltip that shows its text literally, never as rich text.
QString tooltip(const QString& text);

int information(QWidget* parent, const QString& title, const QString& text);
int warning(QWidget* parent, const QString& title, const QString& text);
int critical(QWidget* parent, const QString& title, const QString& text);

} // namespace brevlon::plain_message
