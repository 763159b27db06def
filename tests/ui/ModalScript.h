#pragma once

// Answers the modal dialogs and message boxes that a call opens, one step
// per window in the order they appear, so tests can drive real exec() calls.

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace brevlon::test {

class ModalScript : public QObject {
  public:
    using Step = std::function<void(QWidget*)>;

    // Modal windows already open belong to the test itself and are left alone.
    ModalScript() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowModality() != Qt::NonModal)
                handled_.append(w);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }

    ModalScript& then(Step step) {
        steps_.append(std::move(step));
        return *this;
    }

    // Answers the next message box with `button`, remembering its title and text.
    ModalScript& box(QMessageBox::StandardButton button = QMessageBox::Ok) {
        return then([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            titles << w->windowTitle();
            texts << (box ? box->text() : QString());
            if (box && box->button(button))
                box->button(button)->click();
            else if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
        });
    }

    int pending() const { return static_cast<int>(steps_.size()); }

    QStringList titles;
    QStringList texts;
    // Windows that opened with no step left for them; they were rejected.
    QStringList unexpected;

  private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        for (const QPointer<QWidget>& seen : std::as_const(handled_))
            if (seen == w)
                return;
        handled_.append(w);
        QPointer<QWidget> guard(w);
        if (steps_.isEmpty()) {
            unexpected << w->windowTitle();
            QTimer::singleShot(0, this, [guard] {
                if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                    dialog->reject();
            });
            return;
        }
        Step step = steps_.takeFirst();
        // Run outside this timer's slot so that a nested exec() keeps polling.
        QTimer::singleShot(0, this, [guard, step] {
            if (guard)
                step(guard);
        });
    }

    QTimer timer_;
    QList<Step> steps_;
    QList<QPointer<QWidget>> handled_;
};

} // namespace brevlon::test
