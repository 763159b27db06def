/*
 * Checks the building blocks of the settings screens: provider cards, the group that lets one card
 * be selected at a time, and the banner that shows configuration steps. A click or key press on a
 * card reaches the group, which deselects the old card, selects the new one and sends
 * selection_changed with its id. The group's recorded id and each card's own flag are separate, so
 * the tests compare both. The theme manager is shared, and a test that changes the font size sets
 * it back.
 */
#include "services/SettingsManager.h"
#include "support/LogCapture.h"
#include "support/TestSettings.h"
#include "ui/common/CardSelectionGroup.h"
#include "ui/common/ConfigurationPathBanner.h"
#include "ui/common/ProviderCard.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace brevlon;

namespace {

// Three cards a, b, c in one group.
struct Group {
    CardSelectionGroup group;
    // Hands newly allocated cards to the group. The cards get ids and texts that follow one
    // pattern, so "a" has the title "Title a" and the description "About a".
    Group() {
        for (const char* id : {"a", "b", "c"})
            group.add_card(new ProviderCard(id, QStringLiteral("Title ") + id, QStringLiteral("About ") + id));
    }
    ProviderCard* card(const char* id) const { return group.get_card(QString::fromLatin1(id)); }
    // Reads the flag of each card instead of asking the group, so that two cards selected at once,
    // or a card out of step with the group, would show up.
    QStringList selected_cards() const {
        QStringList ids;
        for (ProviderCard* card : group.cards())
            if (card->is_selected())
                ids << card->card_id();
        return ids;
    }
};

// Finds each label still in the tree, including one merely scheduled for deletion. The banner test
// compares the full list, so replaced labels must be gone as soon as the update returns.
QStringList label_texts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class TestSettingsComponents : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    void clicking_selects_one_card_at_a_time() {
        Group g;
        QSignalSpy changed(&g.group, &CardSelectionGroup::selection_changed);
        QTest::mouseClick(g.card("a"), Qt::LeftButton);
        QTest::mouseClick(g.card("b"), Qt::LeftButton);
        // A list with just "b" also proves that "a" was deselected.
        QCOMPARE(g.selected_cards(), QStringList{"b"});
        QCOMPARE(g.group.get_selected(), std::optional<QString>("b"));
        // One signal per click: deselecting "a" as part of choosing "b" is not reported
        // separately.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("b"));

        // The selected card again: nothing happens.
        QTest::mouseClick(g.card("b"), Qt::LeftButton);
        QCOMPARE(changed.count(), 2);
        // Only the left button selects.
        QTest::mouseClick(g.card("c"), Qt::RightButton);
        QCOMPARE(g.selected_cards(), QStringList{"b"});
    }

    void set_selected_and_clear() {
        Group g;
        QSignalSpy changed(&g.group, &CardSelectionGroup::selection_changed);
        g.group.set_selected(QStringLiteral("a"));
        g.group.set_selected(QStringLiteral("c"));
        QCOMPARE(g.selected_cards(), QStringList{"c"});
        // Selecting from code sends the signal as a click does.
        QCOMPARE(changed.count(), 2);

        // An unknown id is recorded, shows nothing and emits nothing.
        g.group.set_selected(QStringLiteral("zzz"));
        QCOMPARE(g.group.get_selected(), std::optional<QString>("zzz"));
        QVERIFY(g.selected_cards().isEmpty());
        QCOMPARE(changed.count(), 2);

        g.group.set_selected(QStringLiteral("b"));
        // Clearing with nullopt sends nothing. The count goes from 2 to 3 because of "b" alone,
        // and further down from 3 to 4 because of "a" alone.
        g.group.set_selected(std::nullopt);
        QVERIFY(!g.group.get_selected());
        QVERIFY(g.selected_cards().isEmpty());
        QCOMPARE(changed.count(), 3);

        g.group.set_selected(QStringLiteral("a"));
        // Has the same effect as set_selected(nullopt), again without a signal.
        g.group.clear_selection();
        QVERIFY(!g.group.get_selected());
        QVERIFY(g.selected_cards().isEmpty());
        QCOMPARE(changed.count(), 4);
    }

    void duplicate_and_unknown_ids_are_refused() {
        test::LogCapture log;
        Group g;
        auto* twin = new ProviderCard(QStringLiteral("a"), QStringLiteral("Twin"), QStringLiteral("Other"));
        QVERIFY(!g.group.add_card(twin));
        // A refused card is not taken over by the group, so the caller still owns it and has to
        // delete it.
        delete twin;
        QCOMPARE(g.group.cards().size(), 3);
        // The first card with an id wins; the refused one must not replace it.
        QCOMPARE(g.card("a")->title(), QStringLiteral("Title a"));
        QVERIFY(log.contains(QStringLiteral("Card with ID 'a' already exists in group")));

        // An unknown id is logged and otherwise ignored, so callers need not check first.
        g.group.set_card_enabled(QStringLiteral("nope"), false, QStringLiteral("x"));
        QVERIFY(log.contains(QStringLiteral("Card 'nope' not found in group")));
        QVERIFY(!g.group.get_card(QStringLiteral("nope")));
    }

    void disabled_card_ignores_clicks_and_explains() {
        Group g;
        QSignalSpy changed(&g.group, &CardSelectionGroup::selection_changed);
        g.group.set_selected(QStringLiteral("a"));
        g.group.set_card_enabled(QStringLiteral("a"), false, QStringLiteral("Needs something"));
        g.group.set_card_enabled(QStringLiteral("b"), false, QStringLiteral("Not now"));
        // Disabling does not deselect.
        QVERIFY(g.card("a")->is_selected());
        // While a card is disabled, its tooltip gives the reason instead of the description.
        QCOMPARE(g.card("b")->toolTip(), QStringLiteral("Not now"));
        QTest::mouseClick(g.card("b"), Qt::LeftButton);
        QCOMPARE(g.group.get_selected(), std::optional<QString>("a"));
        // The one signal comes from set_selected("a"); neither disabling nor the click on the
        // disabled card adds another.
        QCOMPARE(changed.count(), 1);

        g.group.set_card_enabled(QStringLiteral("b"), true);
        // Enabling the card again drops the reason and brings the description back.
        QCOMPARE(g.card("b")->toolTip(), QStringLiteral("About b"));
        // Disabled without a reason: the description stays the tooltip.
        g.card("c")->set_disabled_with_tooltip(true);
        QCOMPARE(g.card("c")->toolTip(), QStringLiteral("About c"));
        QVERIFY(!g.card("c")->isEnabled());
        QTest::mouseClick(g.card("b"), Qt::LeftButton);
        QCOMPARE(g.group.get_selected(), std::optional<QString>("b"));
    }

    void cards_are_chosen_from_the_keyboard() {
        Group g;
        g.group.show();
        g.group.activateWindow();
        // Needed before checking focus, because hasFocus() is true only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&g.group));
        // StrongFocus accepts focus both by Tab and by click, so the cards can be reached without
        // a mouse.
        QCOMPARE(g.card("b")->focusPolicy(), Qt::StrongFocus);
        g.card("b")->setFocus();
        QTRY_VERIFY(g.card("b")->hasFocus());
        QTest::keyClick(g.card("b"), Qt::Key_Space);
        QCOMPARE(g.group.get_selected(), std::optional<QString>("b"));
        g.card("c")->setFocus();
        QTest::keyClick(g.card("c"), Qt::Key_Return);
        QCOMPARE(g.group.get_selected(), std::optional<QString>("c"));
        g.card("a")->set_disabled_with_tooltip(true);
        // A disabled card ignores keys just as it ignores clicks, so "c" stays selected.
        QTest::keyClick(g.card("a"), Qt::Key_Space);
        QCOMPARE(g.group.get_selected(), std::optional<QString>("c"));
    }

    void card_text_grows_with_the_font() {
        ProviderCard card(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("About x"));
        // Relies on the title being the first label found in the card. value(0) gives null when
        // there is none, which the next check catches.
        auto* title = card.findChildren<QLabel*>().value(0);
        QVERIFY(title);
        const int before = title->font().pointSize();
        get_theme_manager().set_font_size(32);
        // A font size of 32 must double the title, so card text scales in proportion instead of
        // growing by a fixed amount.
        QCOMPARE(title->font().pointSize(), 2 * before);
        QCOMPARE(card.minimumWidth(), scaled(180));
        // Puts the shared font size back for the tests that follow, and shows that the title
        // returns to its exact starting size.
        get_theme_manager().set_font_size(SettingsManager::DEFAULT_FONT_SIZE);
        QCOMPARE(title->font().pointSize(), before);
    }

    void card_styles_follow_state() {
        ProviderCard card(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("About x"));
        QVERIFY(card.styleSheet().contains(QStringLiteral("#ffffff")));
        QVERIFY(card.styleSheet().contains(QStringLiteral(":hover")));
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
        card.set_selected(true);
        QVERIFY(card.styleSheet().contains(QStringLiteral("2px solid #27ae60")));
        // A selected card has no hover effect, since clicking it again changes nothing.
        QVERIFY(!card.styleSheet().contains(QStringLiteral(":hover")));
        // The card was selected just before, so the disabled look has to take over from the
        // selected one.
        card.set_disabled_with_tooltip(true, QStringLiteral("why"));
        QVERIFY(card.styleSheet().contains(QStringLiteral("#f5f5f5")));
        QCOMPARE(card.cursor().shape(), Qt::ForbiddenCursor);
    }

    void banner_shows_steps() {
        test::LogCapture log;
        ConfigurationPathBanner banner;
        QCOMPARE(label_texts(banner), QStringList{ConfigurationPathBanner::EMPTY_TEXT});

        banner.set_path_steps({{QStringLiteral("SMTP"), true}, {QStringLiteral("Unsubscribe"), false}});
        // Two steps give three labels: an arrow stands between steps, with none before the first
        // or after the last.
        QCOMPARE(label_texts(banner), (QStringList{"SMTP", "→", "Unsubscribe"}));
        // Steps are told apart by object name. findChild() returns a single match, which is enough
        // with one step of each kind.
        const auto* done = banner.findChild<QLabel*>(QStringLiteral("completed_step"));
        const auto* pending = banner.findChild<QLabel*>(QStringLiteral("pending_step"));
        QVERIFY(done->styleSheet().contains(text_tone_colour(TextTone::SUCCESS, false).name()));
        QVERIFY(done->styleSheet().contains(QStringLiteral("bold")));
        QVERIFY(pending->styleSheet().contains(text_tone_colour(TextTone::MUTED, false).name()));
        QVERIFY(!pending->styleSheet().contains(QStringLiteral("bold")));
        QVERIFY(log.contains(QStringLiteral("ConfigurationPathBanner updated with 2 steps")));

        // Clearing brings back the same single text that a new banner shows, and the stored steps
        // are emptied along with the labels.
        banner.clear_path();
        QCOMPARE(label_texts(banner), QStringList{ConfigurationPathBanner::EMPTY_TEXT});
        QVERIFY(banner.steps().isEmpty());
    }
};

QTEST_MAIN(TestSettingsComponents)
#include "test_settings_components.moc"
