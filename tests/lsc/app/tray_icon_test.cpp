// The tray icon's rules, driven through their operations, and the icon on a desktop without
// a tray, where minimising stays ordinary.

#include "lsc/app/tray_icon.h"

#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using lsc::TrayAction;
using lsc::TrayState;
using lsc::TrayVisibility;

// Both constants start from the design flags and differ only in tvAutoHide, so where two cases
// differ only in these, that flag alone decides the outcome.
const TrayVisibility kResident = lsc::kDesignVisibility;
const TrayVisibility kNotResident = lsc::kDesignVisibility & ~lsc::tvAutoHide;

TEST(TrayState, DesignStateHidesOnMinimiseAndALeftClickRestores)
{
    TrayState state;
    EXPECT_TRUE(state.Active());
    EXPECT_EQ(state.Visibility(), kResident);
    EXPECT_EQ(state.LeftClicked(), TrayAction::None) << "a click while visible does nothing";
    // The argument says whether the desktop shows a tray. Hiding is remembered in the state, which
    // is why the same call two lines on asks for nothing.
    EXPECT_EQ(state.Minimised(true), TrayAction::HideApplication);
    EXPECT_TRUE(state.Hidden());
    EXPECT_EQ(state.Minimised(true), TrayAction::None) << "hidden already";
    EXPECT_EQ(state.LeftClicked(), TrayAction::ShowApplication);
    EXPECT_FALSE(state.Hidden());
}

TEST(TrayState, MinimiseIsOrdinaryUnlessActiveAutoHideAndATray)
{
    struct Case
    {
        const char* name;
        bool active;
        TrayVisibility visibility;
        bool trayShown;
        bool hides;
    };
    // Each later row changes one condition of the first, so a failing row points at the condition
    // that was ignored.
    const Case cases[] = {
        {"icon and StayInMemory", true, kResident, true, true},
        {"icon without StayInMemory", true, kNotResident, true, false},
        {"no icon", false, kResident, true, false},
        {"no tray on the desktop", true, kResident, false, false},
    };
    for (const Case& c : cases) {
        TrayState state;
        state.SetActive(c.active);
        state.SetVisibility(c.visibility);
        // Only hiding or not hiding is compared: the last row gives false == false, whichever
        // other action comes back.
        EXPECT_EQ(state.Minimised(c.trayShown) == TrayAction::HideApplication, c.hides) << c.name;
        EXPECT_EQ(state.Hidden(), c.hides) << c.name;
    }
}

TEST(TrayState, EveryWayBackShowsAHiddenApplication)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to this plain pointer, so one table can hold calls with
        // different arguments.
        TrayAction (*act)(TrayState&);
    };
    const Case cases[] = {
        {"icon deactivated", [](TrayState& s) { return s.SetActive(false); }},
        {"flags applied", [](TrayState& s) { return s.SetVisibility(kNotResident); }},
        {"tray lost or Restore chosen", [](TrayState& s) { return s.ShowAgain(); }},
    };
    for (const Case& c : cases) {
        TrayState state;
        ASSERT_EQ(state.Minimised(true), TrayAction::HideApplication) << c.name;
        EXPECT_EQ(c.act(state), TrayAction::ShowApplication) << c.name;
        EXPECT_FALSE(state.Hidden()) << c.name;
        // The same call again on the now visible state must ask for nothing, so showing depends on
        // Hidden() and not on the call alone.
        EXPECT_EQ(c.act(state), TrayAction::None) << c.name << ", when visible";
    }
}

TEST(TrayState, WithoutRestoreClickALeftClickDoesNothing)
{
    TrayState state;
    ASSERT_EQ(state.Minimised(true), TrayAction::HideApplication);
    // Only a hand-made state lacks the flag while hidden; the icon must not act on it.
    state.SetVisibility(lsc::tvVisibleTaskList);
    // The application is still hidden here, unlike after kNotResident in the table above: the
    // flags passed decide whether SetVisibility shows it.
    EXPECT_EQ(state.LeftClicked(), TrayAction::None);
    EXPECT_TRUE(state.Hidden());
}

TEST(TrayIcon, HasTooltipAndExitMenuAndMinimisesOrdinarilyWithoutATray)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen desktop has none";
    QMainWindow window;
    auto* tray = new lsc::TrayIcon(&window);
    auto* icon = window.findChild<QSystemTrayIcon*>(QStringLiteral("JvTrayIcon1"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Lanscout"));
    // Qt reports here whether the icon was asked to show, so this holds even without a tray.
    EXPECT_TRUE(icon->isVisible()) << "shown from creation";
    QStringList items;
    for (QAction* action : tray->Menu()->actions())
        items << action->text();
    EXPECT_EQ(items, QStringList{QStringLiteral("Exit")});
    EXPECT_EQ(tray->Menu()->objectName(), QStringLiteral("PopupMenu2"));

    int exits = 0;
    QObject::connect(tray, &lsc::TrayIcon::ExitRequested, [&exits] { ++exits; });
    tray->Menu()->actions().back()->trigger();
    // No event loop runs between trigger() and this check, so the signal has to arrive
    // synchronously.
    EXPECT_EQ(exits, 1);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showMinimized();
    // Runs the event loop so that the window state change can be handled; without it the checks
    // below could pass before anything had reacted.
    QTest::qWait(20);
    // A minimised widget still counts as visible in Qt and a hidden one does not, which tells
    // ordinary minimising from hiding.
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray->State().Hidden());

    tray->SetActive(false);
    EXPECT_FALSE(icon->isVisible());
}

} // namespace
