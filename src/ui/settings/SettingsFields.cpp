/*
 * Makes the widgets for the settings pages with the same set-up each time, and holds the shared
 * address check and the logged storing of a secret. The functions keep no state of their own
 * between calls. Each widget belongs to the parent passed in, which deletes it, so callers can
 * keep plain pointers.
 */
#include "ui/settings/SettingsFields.h"

#include "services/CredentialStore.h"
#include "ui/theme/ThemeManager.h"
#include "utils/EmailAddressRule.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brevlon::settings_fields {

static const Logger logger = Logger::module(QStringLiteral("ui.settings.settings_view"));

QLineEdit* line_edit(const char* object_name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(object_name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

QSpinBox* spin(const char* object_name, int minimum, int maximum, int value, const QString& suffix, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(object_name));
    // The range has to come before the value. A new QSpinBox runs from 0 to 99 and setValue()
    // clamps, so setting 587 first would leave 99.
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

// Ports run up to 65535; 0 is left out because it names no port to connect to.
QSpinBox* port_spin(const char* object_name, int value, QWidget* parent) {
    return spin(object_name, 1, 65535, value, QString(), parent);
}

QCheckBox* check(const char* object_name, const QString& text, const QString& tooltip, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(object_name));
    box->setToolTip(tooltip);
    return box;
}

// The echo mode changes only when the button is toggled, so the caller must put the field into
// Password mode itself to start out masked.
QPushButton* show_button(QLineEdit* edit, const char* object_name, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Show"), parent);
    button->setObjectName(QString::fromLatin1(object_name));
    button->setCheckable(true);
    // Wide enough for "Hide" too, at any font size.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With edit as the context object, Qt drops the connection when the field is deleted, so the
    // captured pointer is not used after that.
    QObject::connect(button, &QPushButton::toggled, edit, [edit, button](bool shown) {
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        button->setText(shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
    });
    return button;
}

// Both out pointers are written without a check and must not be null. The button and the label
// belong to the returned row and go away with it.
QWidget* test_row(QPushButton** button, QLabel** status, const char* button_name, const char* status_name,
                  QWidget* parent) {
    auto* row_widget = new QWidget(parent);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    *button = new QPushButton(QStringLiteral("Test Connection"), row_widget);
    (*button)->setObjectName(QString::fromLatin1(button_name));
    *status = new QLabel(row_widget);
    (*status)->setObjectName(QString::fromLatin1(status_name));
    (*status)->setWordWrap(true);
    row->addWidget(*button);
    // The stretch gives the status all the spare width, which leaves its text room before it
    // wraps.
    row->addWidget(*status, 1);
    return row_widget;
}

QLabel* status_label(const char* object_name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(object_name));
    return label;
}

bool is_address(const QString& text) {
    return EmailAddressRule::matches(text);
}

QVBoxLayout* page_layout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(scaled(8), scaled(8), scaled(8), scaled(8));
    layout->setSpacing(scaled(16));
    return layout;
}

// The result goes back unchanged, so the caller still decides what to tell the user. The secret
// itself is not put into the log message.
StorageResult store_secret(CredentialStore& credentials, CredentialType type, const QString& value,
                           const char* failure_log) {
    const StorageResult result = credentials.store(type, value);
    // A success with a message kept the secret in memory only: it will not
    // survive a restart, which the user should hear about as well.
    if (!result.success || result.error_message)
        logger.warning(
            QString::fromLatin1(failure_log).arg(result.error_message.value_or(QStringLiteral("unknown error"))));
    return result;
}

} // namespace brevlon::settings_fields
