#pragma once

#include "services/CredentialType.h"
#include "services/StorageResult.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace brevlon {

class CredentialStore;

// The small widgets every settings tab is made of, built the same way.
namespace settings_fields {

QLineEdit* line_edit(const char* object_name, const QString& placeholder, QWidget* parent);
QSpinBox* spin(const char* object_name, int minimum, int maximum, int value, const QString& suffix, QWidget* parent);
QSpinBox* port_spin(const char* object_name, int value, QWidget* parent);
QCheckBox* check(const char* object_name, const QString& text, const QString& tooltip, QWidget* parent);
// A checkable "Show" button that unmasks the entry and reads "Hide" while pressed.
QPushButton* show_button(QLineEdit* edit, const char* object_name, QWidget* parent);
// "Test Connection" with its status line beside it.
QWidget* test_row(QPushButton** button, QLabel** status, const char* button_name, const char* status_name,
                  QWidget* parent);
QLabel* status_label(const char* object_name, QWidget* parent);
// A whole text that looks like an e-mail address.
bool is_address(const QString& text);
// The margins and spacing of a tab's page.
QVBoxLayout* page_layout(QWidget* page);
// Stores a secret; a failure or a memory-only result is logged with `failure_log` ("...: %1").
StorageResult store_secret(CredentialStore& credentials, CredentialType type, const QString& value,
                           const char* failure_log);

} // namespace settings_fields

} // namespace brevlon
