#pragma once

// Shared by the settings page tests: the page with its dialogs answered by
// the test, a credential store of the test's own, and widget look-ups.

#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/sending/EndpointDefaults.h"
#include "support/FakeKeychainBackend.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"
#include "ui/common/CardSelectionGroup.h"
#include "ui/common/ConfigurationPathBanner.h"
#include "ui/common/ProviderCard.h"
#include "ui/settings/SettingsView.h"
#include "ui/theme/TextTone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>

namespace brevlon::test {

class ScriptedSettingsView : public SettingsView {
  public:
    using SettingsView::SettingsView;

    bool reset_answer = true;
    QMessageBox::StandardButton unsaved_answer = QMessageBox::Cancel;
    int unsaved_questions = 0;
    QString export_folder;
    int reset_questions = 0;
    QStringList validation_texts;
    struct Box {
        bool failed;
        QString title;
        QString text;
    };
    QList<Box> export_boxes;

  protected:
    bool confirm_reset() override {
        ++reset_questions;
        return reset_answer;
    }
    QMessageBox::StandardButton ask_unsaved_changes() override {
        ++unsaved_questions;
        return unsaved_answer;
    }
    void show_validation_errors(const QString& text) override { validation_texts << text; }
    QString choose_export_folder() override { return export_folder; }
    void show_export_result(bool failed, const QString& title, const QString& text) override {
        export_boxes.append({failed, title, text});
    }
};

// The keyring of one simulated machine; keyring() makes the store a new
// process would open on it.
struct Machine {
    std::shared_ptr<FakeKeychainBackend::State> state = std::make_shared<FakeKeychainBackend::State>();
    bool has_keyring = true;

    std::unique_ptr<CredentialStore> open_store() const {
        if (!has_keyring)
            return std::make_unique<CredentialStore>(nullptr);
        return std::make_unique<CredentialStore>(std::make_unique<FakeKeychainBackend>(state));
    }
    QString secret(const char* account) const {
        return state->entries.value(QStringLiteral("NonProfitBrevlon/") + QLatin1String(account));
    }
};

// Local endpoints only (TestSettings::install() chose them), so no test
// ever reaches the public service.
inline EndpointOverrides local_endpoints() {
    TestSettings::install();
    return EndpointDefaults::get();
}

// Widget look-ups by object name.
struct Page {
    explicit Page(ScriptedSettingsView& view) : view(&view) {}
    ScriptedSettingsView* view;

    template <class T> T* get(const char* name) const {
        T* widget = view->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget named %s", name);
        return widget;
    }
    QLineEdit* edit(const char* name) const { return get<QLineEdit>(name); }
    QSpinBox* spin(const char* name) const { return get<QSpinBox>(name); }
    QCheckBox* check(const char* name) const { return get<QCheckBox>(name); }
    QLabel* label(const char* name) const { return get<QLabel>(name); }
    QPushButton* button(const char* name) const { return get<QPushButton>(name); }
    CardSelectionGroup* cards(const char* name) const { return get<CardSelectionGroup>(name); }
    ProviderCard* card(const char* group, const char* id) const {
        return cards(group)->get_card(QString::fromLatin1(id));
    }
    QString selected(const char* group) const { return cards(group)->get_selected().value_or(QStringLiteral("-")); }
    void click_card(const char* group, const char* id) const { QTest::mouseClick(card(group, id), Qt::LeftButton); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    QString text(const char* label_name) const { return label(label_name)->text(); }
    QString save_status() const { return text("save_status"); }
    QStringList banner() const {
        QStringList names;
        for (const PathStep& step : view->findChild<ConfigurationPathBanner*>()->steps())
            names << (step.completed ? step.name : step.name + QStringLiteral(" (pending)"));
        return names;
    }
};

// One page over a keyring of its own; open_view() builds a fresh page (and
// credential store) as a new process would.
struct ViewFixture {
    Machine machine;
    std::unique_ptr<CredentialStore> store;
    std::unique_ptr<ScriptedSettingsView> view;

    Page open_view() {
        view.reset();
        store = machine.open_store();
        view = std::make_unique<ScriptedSettingsView>(*store, local_endpoints());
        return Page(*view);
    }
    void close_view() {
        view.reset();
        store.reset();
    }
};

// A change made to the page, for tables of cases.
using Edit = std::function<void(Page&)>;

} // namespace brevlon::test

Q_DECLARE_METATYPE(brevlon::test::Edit)
