#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the modal windows that open while it lives. Message boxes are
// answered in order from the given list (No, or OK, beyond it) and their
// titles and texts kept; any other modal dialog goes to the handler, which
// must close it. Header-only: the shared test support has no widgets.
class ModalAnswers {
  public:
    using DialogHandler = std::function<void(QDialog*)>;

    explicit ModalAnswers(QList<QMessageBox::StandardButton> answers = {}, DialogHandler handler = {})
        : answers_(std::move(answers)), handler_(std::move(handler)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }

    // Handlers for dialogs, used in turn: the first dialog goes to the first.
    void add_handler(DialogHandler handler) { queued_handlers_ << std::move(handler); }

    QStringList titles;
    QStringList texts;
    int dialogs_seen = 0;

  private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || handled_.contains(modal) || !modal->isVisible())
            return;
        handled_ << modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            titles << box->windowTitle();
            texts << box->text();
            const bool only_ok = box->standardButtons() == QMessageBox::Ok;
            QMessageBox::StandardButton answer = QMessageBox::Ok;
            if (!only_ok)
                answer = answers_.isEmpty() ? QMessageBox::No : answers_.takeFirst();
            QAbstractButton* button = box->button(answer);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                box->reject();
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog)
            return;
        ++dialogs_seen;
        DialogHandler handler = queued_handlers_.isEmpty() ? handler_ : queued_handlers_.takeFirst();
        // Run after this poll returns: the handler may open modal windows of its own.
        QTimer::singleShot(0, dialog, [dialog, handler] {
            if (handler)
                handler(dialog);
            else
                dialog->reject();
        });
    }

    QList<QMessageBox::StandardButton> answers_;
    DialogHandler handler_;
    QList<DialogHandler> queued_handlers_;
    QList<QPointer<QWidget>> handled_;
    QTimer timer_;
};
