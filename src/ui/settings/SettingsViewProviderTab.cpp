// The "Email Provider" tab: provider cards and credentials, unsubscribe
// method, inbox scanning and the IMAP server.
#include "services/SettingsManager.h"
#include "ui/common/CardSelectionGroup.h"
#include "ui/common/ConfigurationPathBanner.h"
#include "ui/common/ProviderCard.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SettingsView.h"
#include "ui/theme/ThemeManager.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brevlon {

namespace {

// Helpers here take names as Latin-1 literals and convert them in this one place. The names become
// Qt object names, which is what findChild and style sheet selectors match on, so changing one can
// break a lookup elsewhere.
QString name_of(const char* base) {
    return QString::fromLatin1(base);
}

// The parent owns the returned entry, so callers keep a plain pointer and never delete it. The
// placeholder is only a visual hint: text() still returns an empty string while it shows, and the
// rules that test for an empty entry rely on that.
QLineEdit* line_edit(const char* object_name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name_of(object_name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

QSpinBox* port_spin(const char* object_name, int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name_of(object_name));
    // The range has to be set before the value. A new QSpinBox allows 0 to 99 and setValue clamps
    // to the current range, so a port such as 587 set first would be stored as 99. The lower bound
    // of 1 also rules out port 0.
    spin->setRange(1, 65535);
    spin->setValue(value);
    return spin;
}

// A checkable "Show" button that unmasks the entry and reads "Hide" while pressed.
QPushButton* show_button(QLineEdit* edit, const char* object_name, int max_width, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Show"), parent);
    button->setObjectName(name_of(object_name));
    button->setCheckable(true);
    button->setMaximumWidth(max_width);
    // The entry is the context object, so Qt drops the connection when either the entry or the
    // button is destroyed and the lambda never runs with a dangling pointer. Only the toggle
    // changes the echo mode, so the caller must put the entry in Password mode itself to match the
    // unchecked "Show" state.
    QObject::connect(button, &QPushButton::toggled, edit, [edit, button](bool shown) {
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        button->setText(shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
    });
    return button;
}

// Builds the button and its result label as one widget that a form can take as a single row. Both
// pointers are handed back through the first two arguments, which must not be null. Nothing is
// connected here, so the caller connects the button after this returns. A max_width of 0 means no
// limit.
QWidget* test_row(QPushButton** button, QLabel** status, const char* button_name, const char* status_name,
                  QWidget* parent, int max_width = 0) {
    auto* row_widget = new QWidget(parent);
    auto* row = new QHBoxLayout(row_widget);
    // Without this the nested layout would add its own margins and the row would sit indented
    // against the other form rows.
    row->setContentsMargins(0, 0, 0, 0);
    *button = new QPushButton(QStringLiteral("Test Connection"), row_widget);
    (*button)->setObjectName(name_of(button_name));
    if (max_width > 0)
        (*button)->setMaximumWidth(max_width);
    *status = new QLabel(row_widget);
    (*status)->setObjectName(name_of(status_name));
    (*status)->setWordWrap(true);
    row->addWidget(*button);
    // The stretch of 1 gives the label all the spare width. With word wrap on, a long result
    // message then breaks into lines beside the button.
    row->addWidget(*status, 1);
    return row_widget;
}

// The label starts empty. update_config_status supplies the text for the labels made here.
QLabel* status_label(const char* object_name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name_of(object_name));
    return label;
}

} // namespace

// Assembles the tab from top to bottom. The build functions create their groups with this view as
// parent, and addWidget then moves them under the page. They also fill the member pointers that
// connect_rules and the update functions use, so this has to run before any of those.
QWidget* SettingsView::build_provider_tab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(scaled(8), scaled(8), scaled(8), scaled(8));
    layout->setSpacing(scaled(16));
    banner_ = new ConfigurationPathBanner(page);
    layout->addWidget(banner_);
    layout->addWidget(build_provider_group());
    layout->addWidget(build_sendgrid_group());
    layout->addWidget(build_smtp_group());
    layout->addWidget(build_unsubscribe_group());
    layout->addWidget(build_inbox_scanning_group());
    layout->addWidget(build_imap_server_group());
    // Takes up the leftover height, so the groups stay packed at the top when the window is taller
    // than the content.
    layout->addStretch();
    return page;
}

QGroupBox* SettingsView::build_provider_group() {
    auto* group = new QGroupBox(QStringLiteral("Active Email Provider"), this);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(settings_labels::hint(
        QStringLiteral("Select which provider to use for sending. You can configure both below."), group));
    // No card is selected here and no signal is connected, so provider() depends on a later
    // selection. The ids given to the two cards must stay equal to the SENDGRID and SMTP constants
    // in the rules, which compare against them as plain strings. With a mismatched id,
    // update_banner would treat the choice as no provider at all.
    provider_cards_ = new CardSelectionGroup(group);
    provider_cards_->setObjectName(QStringLiteral("provider_cards"));
    provider_cards_->add_card(
        new ProviderCard(QStringLiteral("sendgrid"), QStringLiteral("SendGrid"),
                         QStringLiteral("Reliable delivery with analytics, open/click tracking")));
    provider_cards_->add_card(new ProviderCard(QStringLiteral("smtp"), QStringLiteral("SMTP (Generic)"),
                                               QStringLiteral("Direct sending via your own email server")));
    layout->addWidget(provider_cards_);
    return group;
}

QGroupBox* SettingsView::build_sendgrid_group() {
    sendgrid_group_ = new QGroupBox(QStringLiteral("SendGrid Configuration"), this);
    sendgrid_group_->setObjectName(QStringLiteral("sendgrid_group"));
    auto* form = new QFormLayout(sendgrid_group_);

    auto* key_row = new QHBoxLayout;
    // The placeholder is the key prefix followed by 22 x characters. It uses the same
    // API_KEY_PREFIX that update_config_status tests, so the hint and the format check can't drift
    // apart.
    api_key_edit_ =
        line_edit("api_key_edit", QLatin1String(API_KEY_PREFIX) + QString(22, QLatin1Char('x')), sendgrid_group_);
    // Starts masked because the show button starts unchecked, and the button changes the mode only
    // when it is toggled.
    api_key_edit_->setEchoMode(QLineEdit::Password);
    api_key_show_button_ = show_button(api_key_edit_, "api_key_show_button", scaled(100), sendgrid_group_);
    key_row->addWidget(api_key_edit_, 1);
    key_row->addWidget(api_key_show_button_);
    form->addRow(QStringLiteral("API Key:"), key_row);

    // test_row assigns sendgrid_test_button_, so this must come before the connect at the end of
    // the function. The width of 180 passes through scaled(), like the other pixel sizes in this
    // tab.
    form->addRow(test_row(&sendgrid_test_button_, &sendgrid_test_status_, "sendgrid_test_button",
                          "sendgrid_test_status", sendgrid_group_, scaled(180)));
    auto* link = settings_labels::hint(
        QStringLiteral("<a href=\"%1\">Get your API key from SendGrid</a>").arg(QLatin1String(API_KEYS_URL)),
        sendgrid_group_);
    link->setObjectName(QStringLiteral("api_key_link"));
    link->setTextFormat(Qt::RichText);
    // Makes the label open the address in the desktop's browser itself. Without it QLabel would
    // only emit linkActivated, and nothing here listens for that.
    link->setOpenExternalLinks(true);
    form->addRow(link);
    // Separate from the label beside the test button. This one reports on the form of the entered
    // key, which update_config_status judges from the text alone without contacting the service.
    sendgrid_status_ = status_label("sendgrid_status", sendgrid_group_);
    form->addRow(QStringLiteral("Status:"), sendgrid_status_);
    connect(sendgrid_test_button_, &QPushButton::clicked, this, &SettingsView::test_sendgrid_connection);
    return sendgrid_group_;
}

QGroupBox* SettingsView::build_smtp_group() {
    smtp_group_ = new QGroupBox(QStringLiteral("SMTP Configuration"), this);
    smtp_group_->setObjectName(QStringLiteral("smtp_group"));
    auto* form = new QFormLayout(smtp_group_);
    smtp_host_edit_ = line_edit("smtp_host_edit", QStringLiteral("smtp.example.com"), smtp_group_);
    form->addRow(QStringLiteral("SMTP Host:"), smtp_host_edit_);
    // Shows the default port until another value is set, so an untouched form still holds a usable
    // number rather than the minimum of 1.
    smtp_port_spin_ = port_spin("smtp_port_spin", SettingsManager::DEFAULT_SMTP_PORT, smtp_group_);
    form->addRow(QStringLiteral("SMTP Port:"), smtp_port_spin_);
    smtp_tls_check_ = new QCheckBox(QStringLiteral("Use TLS encryption"), smtp_group_);
    smtp_tls_check_->setObjectName(QStringLiteral("smtp_tls_check"));
    smtp_tls_check_->setChecked(true);
    form->addRow(smtp_tls_check_);
    smtp_username_edit_ = line_edit("smtp_username_edit", QStringLiteral("username"), smtp_group_);
    form->addRow(QStringLiteral("Username:"), smtp_username_edit_);

    auto* password_row = new QHBoxLayout;
    // An empty placeholder, so nothing in the field can be mistaken for a stored password.
    smtp_password_edit_ = line_edit("smtp_password_edit", QString(), smtp_group_);
    smtp_password_edit_->setEchoMode(QLineEdit::Password);
    smtp_password_show_button_ = show_button(smtp_password_edit_, "smtp_password_show_button", scaled(60), smtp_group_);
    password_row->addWidget(smtp_password_edit_, 1);
    password_row->addWidget(smtp_password_show_button_);
    form->addRow(QStringLiteral("Password:"), password_row);

    // No width is passed, so max_width stays 0 and the button keeps its natural size, unlike the
    // SendGrid one.
    form->addRow(test_row(&smtp_test_button_, &smtp_test_status_, "smtp_test_button", "smtp_test_status", smtp_group_));
    smtp_status_ = status_label("smtp_status", smtp_group_);
    form->addRow(QStringLiteral("Status:"), smtp_status_);
    connect(smtp_test_button_, &QPushButton::clicked, this, &SettingsView::test_smtp_connection);
    return smtp_group_;
}

QGroupBox* SettingsView::build_unsubscribe_group() {
    auto* group = new QGroupBox(QStringLiteral("Unsubscribe Method"), this);
    auto* layout = new QVBoxLayout(group);
    // Both cards are added without any availability set. update_unsubscribe_availability later
    // decides which can be chosen, from the provider and the subscription tracking state, using
    // the same two ids.
    unsubscribe_cards_ = new CardSelectionGroup(group);
    unsubscribe_cards_->setObjectName(QStringLiteral("unsubscribe_cards"));
    unsubscribe_cards_->add_card(
        new ProviderCard(QStringLiteral("sendgrid_tracking"), QStringLiteral("SendGrid Tracking"),
                         QStringLiteral("SendGrid handles unsubscribes automatically via subscription tracking")));
    unsubscribe_cards_->add_card(
        new ProviderCard(QStringLiteral("mailto"), QStringLiteral("Email Request"),
                         QStringLiteral("Recipients send an email to request removal from your list")));
    layout->addWidget(unsubscribe_cards_);

    auto* form = new QFormLayout;
    // Blank is a valid entry here, as the placeholder and the tooltip both tell the user, so an
    // empty value must not be treated as a missing setting.
    unsubscribe_email_edit_ = line_edit(
        "unsubscribe_email_edit", QStringLiteral("unsubscribe@yourorg.org (or leave blank to use Reply-To)"), group);
    unsubscribe_email_edit_->setToolTip(QStringLiteral("Email address where unsubscribe requests will be sent.\n"
                                                       "Leave blank to use the Reply-To address."));
    form->addRow(QStringLiteral("Unsubscribe Email:"), unsubscribe_email_edit_);
    layout->addLayout(form);
    // Created empty on purpose: on_unsubscribe_method_changed writes the explanation that fits the
    // selected card.
    unsubscribe_explanation_ = settings_labels::hint(QString(), group);
    unsubscribe_explanation_->setObjectName(QStringLiteral("unsubscribe_explanation"));
    layout->addWidget(unsubscribe_explanation_);
    return group;
}

QGroupBox* SettingsView::build_inbox_scanning_group() {
    auto* group = new QGroupBox(QStringLiteral("Inbox Scanning (Optional)"), this);
    auto* layout = new QVBoxLayout(group);
    inbox_scanning_check_ = new QCheckBox(QStringLiteral("Enable inbox scanning for unsubscribe requests"), group);
    inbox_scanning_check_->setObjectName(QStringLiteral("inbox_scanning_check"));
    inbox_scanning_check_->setToolTip(
        QStringLiteral("When enabled, you can scan your inbox for unsubscribe request emails\n"
                       "using Tools → Process Unsubscribe Requests → Scan Inbox."));
    layout->addWidget(inbox_scanning_check_);
    // These cards and the IMAP server group are shown or hidden together by
    // on_inbox_scanning_changed. That slot hangs on toggled, which fires only when the box
    // changes, so the starting visibility needs a direct call.
    imap_credential_cards_ = new CardSelectionGroup(group);
    imap_credential_cards_->setObjectName(QStringLiteral("imap_credential_cards"));
    imap_credential_cards_->add_card(
        new ProviderCard(QStringLiteral("smtp_creds"), QStringLiteral("Use SMTP Credentials"),
                         QStringLiteral("Same username and password as your SMTP server")));
    imap_credential_cards_->add_card(new ProviderCard(QStringLiteral("separate_creds"),
                                                      QStringLiteral("Separate IMAP Credentials"),
                                                      QStringLiteral("Different credentials for IMAP server access")));
    layout->addWidget(imap_credential_cards_);
    // Mirrors the card choice; this is what is saved.
    imap_use_smtp_mirror_ = new QCheckBox(group);
    imap_use_smtp_mirror_->setObjectName(QStringLiteral("imap_use_smtp_mirror"));
    // Set by hand to match the "smtp_creds" choice, since no card is selected yet. From then on
    // on_credential_source_changed keeps the box in step with the cards.
    imap_use_smtp_mirror_->setChecked(true);
    // The box is a child of the group but is in no layout. If it were not hidden, it would be
    // drawn over the group's top left corner.
    imap_use_smtp_mirror_->hide();
    return group;
}

QGroupBox* SettingsView::build_imap_server_group() {
    imap_server_group_ = new QGroupBox(QStringLiteral("IMAP Server Settings"), this);
    imap_server_group_->setObjectName(QStringLiteral("imap_server_group"));
    auto* layout = new QVBoxLayout(imap_server_group_);
    auto* form = new QFormLayout;
    imap_host_edit_ = line_edit("imap_host_edit", QStringLiteral("imap.example.com"), imap_server_group_);
    form->addRow(QStringLiteral("IMAP Host:"), imap_host_edit_);
    imap_port_spin_ = port_spin("imap_port_spin", SettingsManager::DEFAULT_IMAP_PORT, imap_server_group_);
    form->addRow(QStringLiteral("IMAP Port:"), imap_port_spin_);
    imap_ssl_check_ = new QCheckBox(QStringLiteral("Use SSL encryption"), imap_server_group_);
    imap_ssl_check_->setObjectName(QStringLiteral("imap_ssl_check"));
    imap_ssl_check_->setChecked(true);
    form->addRow(imap_ssl_check_);
    layout->addLayout(form);

    // The two credential rows live in their own widget, so on_credential_source_changed can hide
    // labels and entries with one setVisible call. Rows placed straight in the form above would
    // each have to be hidden separately.
    imap_credentials_block_ = new QWidget(imap_server_group_);
    imap_credentials_block_->setObjectName(QStringLiteral("imap_credentials_block"));
    auto* credentials = new QFormLayout(imap_credentials_block_);
    // Zero margins keep these rows level with the forms above and below, so the block doesn't look
    // like a nested panel.
    credentials->setContentsMargins(0, 0, 0, 0);
    imap_username_edit_ = line_edit("imap_username_edit", QStringLiteral("username"), imap_credentials_block_);
    credentials->addRow(QStringLiteral("IMAP Username:"), imap_username_edit_);
    imap_password_edit_ = line_edit("imap_password_edit", QString(), imap_credentials_block_);
    imap_password_edit_->setEchoMode(QLineEdit::Password);
    credentials->addRow(QStringLiteral("IMAP Password:"), imap_password_edit_);
    layout->addWidget(imap_credentials_block_);

    // A second form is needed because the credentials block sits between the server fields and
    // these rows, and it has to collapse without moving them out of order.
    auto* folder_form = new QFormLayout;
    imap_folder_edit_ = line_edit("imap_folder_edit", QStringLiteral("INBOX"), imap_server_group_);
    // The same word is set as real text as well as placeholder. Only real text is returned by
    // text(), so an untouched field yields INBOX, while a cleared one yields an empty string and
    // merely shows the hint.
    imap_folder_edit_->setText(QStringLiteral("INBOX"));
    imap_folder_edit_->setToolTip(QStringLiteral("The folder to scan for unsubscribe requests"));
    folder_form->addRow(QStringLiteral("Folder to Scan:"), imap_folder_edit_);
    folder_form->addRow(
        test_row(&imap_test_button_, &imap_test_status_, "imap_test_button", "imap_test_status", imap_server_group_));
    layout->addLayout(folder_form);
    layout->addWidget(settings_labels::hint(
        QStringLiteral("IMAP is used to scan your inbox for unsubscribe request emails. Configure this to use the "
                       "'Scan Inbox' feature in Tools → Process Unsubscribe Requests."),
        imap_server_group_));
    connect(imap_test_button_, &QPushButton::clicked, this, &SettingsView::test_imap_connection);
    return imap_server_group_;
}

} // namespace brevlon
