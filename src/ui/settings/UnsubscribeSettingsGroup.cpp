/*
 * Lets the user choose one of two unsubscribe methods by card and enter the address for mail
 * requests. A change of card runs on_method_changed(), which rewrites the explanation and emits
 * method_changed(), and then emits changed(). load() and store() translate between card ids and
 * the values the settings use. update_availability() enables or disables the cards by provider and
 * tracking state, and may move the selection itself.
 */
#include "ui/settings/UnsubscribeSettingsGroup.h"

#include "services/SettingsManager.h"
#include "ui/common/CardSelectionGroup.h"
#include "ui/common/ProviderCard.h"
#include "ui/settings/SettingsFields.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SettingsProblems.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brevlon {

// These ids name the cards and are what method() returns. They are not the stored values: TRACKING
// is saved as "url", while MAILTO happens to be spelled the same in both places.
const QString UnsubscribeSettingsGroup::TRACKING = QStringLiteral("sendgrid_tracking");
const QString UnsubscribeSettingsGroup::MAILTO = QStringLiteral("mailto");

namespace {

// With no card selected the comparison also counts as different, so the wanted card is then
// selected.
void select_if_different(CardSelectionGroup* group, const QString& id) {
    if (group->get_selected() != id)
        group->set_selected(id);
}

} // namespace

UnsubscribeSettingsGroup::UnsubscribeSettingsGroup(SettingsManager& settings, QWidget* parent)
    : QGroupBox(QStringLiteral("Unsubscribe Method"), parent), settings_(settings) {
    auto* layout = new QVBoxLayout(this);
    cards_ = new CardSelectionGroup(this);
    cards_->setObjectName(QStringLiteral("unsubscribe_cards"));
    cards_->add_card(
        new ProviderCard(TRACKING, QStringLiteral("SendGrid Tracking"),
                         QStringLiteral("SendGrid handles unsubscribes automatically via subscription tracking")));
    cards_->add_card(new ProviderCard(MAILTO, QStringLiteral("Email Request"),
                                      QStringLiteral("Recipients send an email to request removal from your list")));
    layout->addWidget(cards_);

    auto* form = new QFormLayout;
    email_edit_ = settings_fields::line_edit(
        "unsubscribe_email_edit", QStringLiteral("unsubscribe@yourorg.org (or leave blank to use Reply-To)"), this);
    email_edit_->setToolTip(QStringLiteral("Email address where unsubscribe requests will be sent.\n"
                                           "Leave blank to use the Reply-To address."));
    form->addRow(QStringLiteral("Unsubscribe Email:"), email_edit_);
    layout->addLayout(form);
    explanation_ = settings_labels::hint(QString(), this);
    explanation_->setObjectName(QStringLiteral("unsubscribe_explanation"));
    layout->addWidget(explanation_);

    // Qt calls slots in the order they were connected, so the explanation is already right when
    // changed() reaches its listeners.
    connect(cards_, &CardSelectionGroup::selection_changed, this, &UnsubscribeSettingsGroup::on_method_changed);
    connect(cards_, &CardSelectionGroup::selection_changed, this, &UnsubscribeSettingsGroup::changed);
    connect(email_edit_, &QLineEdit::textChanged, this, &UnsubscribeSettingsGroup::changed);
    // Fills the explanation, which was created empty, without waiting for a first selection.
    on_method_changed();
}

void UnsubscribeSettingsGroup::load() {
    // Only "url" selects the tracking card; "mailto" and any other value select the mail request.
    cards_->set_selected(settings_.get_unsubscribe_method() == QLatin1String("url") ? TRACKING : MAILTO);
    // The stored address only: the manager's answer falls back to the
    // Reply-To, which saving would then freeze as if the user had typed it.
    email_edit_->setText(settings_.get_value(QLatin1String(SettingsManager::KEY_UNSUBSCRIBE_EMAIL)).toString());
    // Called directly so that the explanation is right even if the selection was already the
    // loaded one.
    on_method_changed();
}

void UnsubscribeSettingsGroup::store() {
    // Anything but the tracking card is stored as "mailto", including no selection at all.
    settings_.set_unsubscribe_method(cards_->get_selected() == TRACKING ? QStringLiteral("url")
                                                                        : QStringLiteral("mailto"));
    settings_.set_unsubscribe_email(email_edit_->text().trimmed());
}

void UnsubscribeSettingsGroup::validate(SettingsProblems& problems) const {
    // The unsubscribe address goes into every message's headers and links.
    const QString unsubscribe = email_edit_->text().trimmed();
    // A blank address is valid, since it stands for using the Reply-To. Spaces alone count as
    // blank here and are trimmed away by store() as well.
    if (!unsubscribe.isEmpty() && !settings_fields::is_address(unsubscribe))
        problems.add(QStringLiteral("Invalid unsubscribe email format"));
}

void UnsubscribeSettingsGroup::reset() {
    // The default method, so that Save after a reset stores one.
    cards_->set_selected(MAILTO);
    // Like the card above, this touches the widgets only; the stored address stays until store()
    // runs.
    email_edit_->clear();
    on_method_changed();
}

// Returns a card id, TRACKING or MAILTO, or nothing while no card is selected.
std::optional<QString> UnsubscribeSettingsGroup::method() const {
    return cards_->get_selected();
}

// An empty provider matches neither branch, so the cards and the selection stay as they are. In
// each branch the card to be selected is enabled before it is selected.
void UnsubscribeSettingsGroup::update_availability(std::optional<ProviderKind> provider,
                                                   std::optional<bool> subscription_tracking) {
    if (provider == ProviderKind::SMTP) {
        cards_->set_card_enabled(TRACKING, false,
                                 QStringLiteral("Requires SendGrid with Subscription Tracking enabled"));
        cards_->set_card_enabled(MAILTO, true);
        select_if_different(cards_, MAILTO);
    } else if (provider == ProviderKind::SENDGRID) {
        // Comparing with true and false keeps three cases apart. A plain truth test of the
        // optional would ask only whether a value is present, so a known "off" would pass as "on".
        if (subscription_tracking == true) {
            cards_->set_card_enabled(TRACKING, true);
            cards_->set_card_enabled(
                MAILTO, false, QStringLiteral("SendGrid Subscription Tracking is enabled - use SendGrid Tracking"));
            select_if_different(cards_, TRACKING);
        } else if (subscription_tracking == false) {
            cards_->set_card_enabled(TRACKING, false,
                                     QStringLiteral("Enable Subscription Tracking in SendGrid to use this option"));
            cards_->set_card_enabled(MAILTO, true);
            select_if_different(cards_, MAILTO);
        } else {
            // Until a test says otherwise the mail request works with any
            // account, so a method can always be picked.
            cards_->set_card_enabled(TRACKING, false,
                                     QStringLiteral("Test SendGrid connection to check tracking status"));
            cards_->set_card_enabled(MAILTO, true);
            // Fills a missing selection only. Unlike the branches above, a choice already made,
            // such as one from load(), is not replaced while the tracking state is unknown.
            if (!cards_->get_selected())
                cards_->set_selected(MAILTO);
        }
    }
}

void UnsubscribeSettingsGroup::on_method_changed() {
    if (cards_->get_selected() == MAILTO) {
        explanation_->setText(
            QStringLiteral("Recipients click a mailto: link to request removal. Use Tools → Process Unsubscribe "
                           "Requests to update their consent status."));
    } else {
        explanation_->setText(
            QStringLiteral("SendGrid automatically adds an unsubscribe footer to emails. Your template's unsubscribe "
                           "links will use mailto: to your configured email. Use Tools → Process Unsubscribe "
                           "Requests to process incoming requests."));
    }
    // Emitted on every call, including those from load() and reset(), so listeners must cope with
    // hearing it when the method is the same as before.
    emit method_changed();
}

} // namespace brevlon
