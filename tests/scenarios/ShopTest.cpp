// The 3D ball-kit chooser and the flat kit shop, driven through taps on the real scene.

#include <glm/gtc/quaternion.hpp>

#include "GameFixture.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/Constants.h"
#include "game/persistence/SharedPreferences.h"
#include "game/shop/Ball3DScript.h"
#include "game/shop/BallPanel.h"
#include "game/shop/Card3DLayer.h"
#include "game/shop/CartPanel.h"
#include "game/shop/NeonKit.h"
#include "game/shop/ShopItemSetting.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Renderers.h"

namespace scenario {
namespace {

using game::ApplicationModel;
using game::Constants;
using game::SharedPreferences;

// The helpers read what the scene draws, while the tests also ask the saved preferences and the
// model, so a purchase that reaches only one of them is caught.
class ShopFixture : public GameFixture {
protected:
    /// Boots on a store that already holds `bonus` bonus points.
    void bootWith(int bonus) {
        // The points go into the store before boot, which loads them into the model; the check at
        // the end confirms that they arrived.
        auto prefs = std::make_unique<engine::MemoryPrefStore>();
        prefs->setInt(Constants::BONUS_SCORE, bonus);
        boot(std::move(prefs));
        ASSERT_EQ(ApplicationModel::bonusScore, bonus);
    }
    game::Card3DLayer& chooser() { return *refs_.cart->get<game::Card3DLayer>(); }
    // The list is indexed by kit id, so the panels must stand in id order; at() throws for an id
    // outside the list.
    game::BallPanel& panel(int id) { return *chooser().ballPanels.at(id); }
    bool chosen(int id) {
        // A panel counts as chosen when its background is drawn in full red and blue without
        // green. A panel with no material counts as not chosen.
        const auto* m = panel(id).bg->get<engine::MeshRenderer>()->drawMaterial();
        return m && m->color == engine::ColorF{1, 0, 1, 1};
    }
    /// Ids of the panels marked chosen, in panel order.
    std::vector<int> chosenPanels() {
        // Returning the whole list lets a test catch two marks at once, or none, and not just the
        // wrong one.
        std::vector<int> ids;
        for (const game::BallPanel* p : chooser().ballPanels)
            if (chosen(p->panelId)) ids.push_back(p->panelId);
        return ids;
    }
    std::string ballMaterial(const char* name) {
        const auto* m = engine().scene().find(name)->get<engine::MeshRenderer>()->drawMaterial();
        // A ball without a material gives an empty string, so the comparison fails instead of the
        // test crashing.
        return m ? m->path : "";
    }
    void openChooserFromHome() {
        press("HomeCartButton");
        ASSERT_TRUE(visible("Card3DLayer"));
    }
};

struct PurchaseCase {
    int stored;
    bool buys;
};

class ChooserPurchase : public ShopFixture, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(ChooserPurchase, ALockedKitCostsAHundredStoredPoints) {
    const auto [stored, buys] = GetParam();
    bootWith(stored);
    openChooserFromHome();
    EXPECT_FALSE(visible("HomeLayer"));
    EXPECT_FALSE(visible("GamePlayLayer")) << "the gameplay layer hides under the chooser";
    EXPECT_EQ(chooser().bonus->text, std::to_string(stored));
    // On a store with nothing but points in it, kit 0 is the current one.
    EXPECT_EQ(chosenPanels(), std::vector<int>{0});
    ASSERT_TRUE(panel(2).isLockShown());
    EXPECT_FALSE(panel(0).isLockShown()) << "kit 0 is never locked";

    // With 100 stored, the tap unlocks kit 2, makes it current and leaves 0 points. With 99 it
    // changes nothing, and kit 0 stays current.
    tap3d("BallPanel_2_Bg");
    const int left = buys ? stored - 100 : stored;
    EXPECT_EQ(SharedPreferences::isUnlockedCartBallKit(2), buys);
    EXPECT_EQ(SharedPreferences::getCurrentBallKitId(), buys ? 2 : 0);
    EXPECT_EQ(panel(2).isLockShown(), !buys);
    EXPECT_EQ(visible("BallPanel_2_Price"), !buys);
    EXPECT_EQ(chosenPanels(), std::vector<int>{buys ? 2 : 0});
    // The balance is held in several places: the saved value, the model, the chooser's label and
    // the bonus text outside the chooser. All must agree after the tap.
    EXPECT_EQ(SharedPreferences::LoadBonusScore(), left);
    EXPECT_EQ(ApplicationModel::bonusScore, left);
    EXPECT_EQ(chooser().bonus->text, std::to_string(left));
    EXPECT_EQ(text("BonusScoreText"), std::to_string(left));
}

// The two cases lie on either side of the price, so they tell "at least 100" from "more than 100".
INSTANTIATE_TEST_SUITE_P(AtTheEdge, ChooserPurchase,
                         ::testing::Values(PurchaseCase{99, false}, PurchaseCase{100, true}),
                         [](const auto& info) {
                             // Gives names such as Stored99; they may hold no spaces or
                             // punctuation.
                             return "Stored" + std::to_string(info.param.stored);
                         });

TEST_F(ShopFixture, ChoosingAnUnlockedKitIsFreeAndMovesTheOneChosenMark) {
    // 250 points pay for kits 1 and 3 at 100 each and leave 50, too few for a third.
    bootWith(250);
    openChooserFromHome();
    tap3d("BallPanel_1_Bg");
    tap3d("BallPanel_3_Bg");
    ASSERT_EQ(SharedPreferences::LoadBonusScore(), 50);
    EXPECT_EQ(chosenPanels(), std::vector<int>{3});

    // The round visits bought kits and the free kit 0, then taps kit 3 twice: a tap on the kit
    // already chosen must neither clear the mark nor cost points. It ends on 3, which the check
    // after the loop relies on.
    for (int id : {1, 0, 3, 3}) {
        tap3d("BallPanel_" + std::to_string(id) + "_Bg");
        EXPECT_EQ(chosenPanels(), std::vector<int>{id});
        EXPECT_EQ(SharedPreferences::getCurrentBallKitId(), id);
        EXPECT_EQ(SharedPreferences::LoadBonusScore(), 50) << "choosing costs nothing";
        for (const game::BallPanel* p : chooser().ballPanels) {
            // The preview balls of the chosen kit turn backwards and all others forwards, so each
            // choice must also set the previous kit's balls right again.
            const int spin = p->panelId == id ? -1 : 1;
            EXPECT_EQ(p->ballLeft->spinDirection(), spin) << p->panelId;
            EXPECT_EQ(p->ballRight->spinDirection(), spin) << p->panelId;
        }
    }
    // Not enough left for another: the chosen kit stays chosen.
    tap3d("BallPanel_5_Bg");
    EXPECT_EQ(chosenPanels(), std::vector<int>{3});
    EXPECT_TRUE(panel(5).isLockShown());
}

TEST_F(ShopFixture, PreviewBallsTurnAboutTheWorldAxesTheChosenOnesTheOtherWay) {
    bootWith(0);
    openChooserFromHome();
    // One frame of a chosen (kit 0) and an unchosen (kit 1) preview ball, against the turn of
    // 45 degrees per second about world x, then y, then z.
    auto turned = [](glm::quat before, float degrees) {
        const float a = glm::radians(degrees);
        const glm::quat rx = glm::angleAxis(a, glm::vec3(1, 0, 0));
        const glm::quat ry = glm::angleAxis(a, glm::vec3(0, 1, 0));
        const glm::quat rz = glm::angleAxis(a, glm::vec3(0, 0, 1));
        // Factors on the left of `before` turn about the world axes, and the one nearest to it
        // acts first: x, then y, then z. Placed on the right, they would turn about the ball's own
        // axes.
        return glm::normalize(rz * ry * rx * before);
    };
    engine::SceneObject& chosenBall = panel(0).ballLeft->object();
    engine::SceneObject& otherBall = panel(1).ballRight->object();
    // Both rotations are copied here because the next frame changes them.
    const glm::quat chosenBefore = chosenBall.rotation();
    const glm::quat otherBefore = otherBall.rotation();
    frames(1);
    // At 60 frames a second this is 45 / 60 = 0.75 degrees.
    const float step = 45.0f * static_cast<float>(kDt);
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped; 1 means equal.
    EXPECT_GT(std::abs(glm::dot(chosenBall.rotation(), turned(chosenBefore, -step))), 0.99999f);
    EXPECT_GT(std::abs(glm::dot(otherBall.rotation(), turned(otherBefore, step))), 0.99999f);
    // Guards the tolerance itself: a turn in the wrong direction is off by 1.5 degrees on each
    // axis, which gives about 0.9997 and must fail the limit used above.
    EXPECT_LT(std::abs(glm::dot(otherBall.rotation(), turned(otherBefore, -step))), 0.99999f);
}

TEST_F(ShopFixture, TheChosenKitIsWornFromTheNextRun) {
    bootWith(100);
    // The starting material is checked first, so that the change seen after the run starts means
    // something.
    ASSERT_EQ(ballMaterial("BallLeft"), "Materials/Balls/Left/left_0");
    openChooserFromHome();
    tap3d("BallPanel_2_Bg");
    tap3d("ChooserBackButton");
    EXPECT_FALSE(visible("Card3DLayer"));
    EXPECT_TRUE(visible("HomeLayer"));
    EXPECT_TRUE(visible("GamePlayLayer"));
    EXPECT_EQ(text("BonusScoreText"), "0");
    EXPECT_EQ(ballMaterial("BallLeft"), "Materials/Balls/Left/left_0") << "not before the run";
    // Starting the run is what puts the chosen kit on the balls; choosing it only stores the id.
    startRun();
    ASSERT_TRUE(ApplicationModel::isPlayingState());
    EXPECT_EQ(ballMaterial("BallLeft"), "Materials/Balls/Left/left_2");
    EXPECT_EQ(ballMaterial("BallRight"), "Materials/Balls/Right/right_2");
}

TEST_F(ShopFixture, WhileTheChooserIsOpenOnlyItHearsTouches) {
    bootWith(0);
    startRun();
    for (int i = 0; i < 60 * 20 && !ApplicationModel::isGameOverState(); ++i) frames(1);
    ASSERT_TRUE(ApplicationModel::isGameOverState());
    press("GameOverCartButton");
    ASSERT_TRUE(visible("Card3DLayer"));
    EXPECT_TRUE(visible("GameOverLayer")) << "the game-over screen stays up behind the chooser";

    // The retry button lies under the chooser: a tap there reaches only the chooser.
    engine().ui().layout(engine().scene(), engine().screenSize());
    const engine::Vec2 at =
        engine().scene().find("RetryButton")->get<engine::UIElement>()->screenRect().center();
    engine().input().touchDown(903, at);
    frames(1);
    engine().input().touchUp(903);
    // Two frames after the release give a wrongly heard retry time to take effect before the state
    // is checked.
    frames(2);
    EXPECT_TRUE(ApplicationModel::isGameOverState());
    EXPECT_TRUE(visible("Card3DLayer"));

    tap3d("ChooserBackButton");
    EXPECT_TRUE(visible("HomeLayer"));
    EXPECT_FALSE(visible("GameOverLayer")) << "home is not left under the game-over screen";
    EXPECT_FALSE(visible("Card3DLayer"));
}

TEST_F(ShopFixture, TheNeonKitsControlOpensTheFlatShopOnItsNeonTab) {
    bootWith(0);
    EXPECT_FALSE(visible("ShopLayer")) << "the shop hides itself once its panels are built";
    openChooserFromHome();
    tap3d("ChooserNeonButton");
    EXPECT_FALSE(visible("Card3DLayer"));
    EXPECT_TRUE(visible("ShopLayer"));
    EXPECT_TRUE(visible("PanelNeons"));
    EXPECT_FALSE(visible("PanelBalls"));
    for (int id = 0; id < 6; ++id) EXPECT_TRUE(visible("NeonKit_" + std::to_string(id))) << id;

    press("ShopHomeButton");
    EXPECT_FALSE(visible("ShopLayer"));
    EXPECT_TRUE(visible("HomeLayer"));

    // Reopened, the shop lands on its ball tab whatever was shown last.
    refs_.shop->get<game::ShopItemSetting>()->ShowCartSeting();
    // One frame lets the reopened shop settle before its panels are checked.
    frames(1);
    EXPECT_TRUE(visible("PanelBalls"));
    EXPECT_FALSE(visible("PanelNeons"));
}

TEST_F(ShopFixture, TheCurrentNeonKitLightsTheStartRunways) {
    bootWith(10);
    auto emission = [&](const char* runway) {
        return engine().scene().find(runway)->get<engine::MeshRenderer>()->drawMaterial()->emission;
    };
    // The runways glow at 0.3 of the kit's colour, with alpha kept at 1. For kit 4 that gives 0,
    // 0.3, 0.3, the value expected further down.
    const engine::ColorF red = game::NeonKit::GetNeonLeft(0);
    EXPECT_EQ(emission("RunwayLeft"),
              (engine::ColorF{red.r * 0.3f, red.g * 0.3f, red.b * 0.3f, 1}));
    openChooserFromHome();
    tap3d("ChooserNeonButton");
    // The 10 points stored at boot are exactly the price of this kit.
    press("NeonKit_4");  // cyan
    ASSERT_EQ(SharedPreferences::getCurrentNeonKitId(), 4);
    frames(1);
    for (const char* runway : {"RunwayLeft", "RunwayRight"})
        EXPECT_EQ(emission(runway), (engine::ColorF{0, 0.3f, 0.3f, 1})) << runway;
    // The track cubes keep the level colours.
    press("ShopHomeButton");
    startRun();
    // The run needs a moment before there is a track cube to look at.
    seconds(2.0);
    const auto* cube = engine().scene().findWithTag(Constants::TAG_CUBE_ITEM);
    ASSERT_NE(cube, nullptr);
    const engine::ColorF shown = cube->get<engine::MeshRenderer>()->drawMaterial()->color;
    const engine::ColorF level0 = game::NeonKit::GetColorByLevel(0);
    EXPECT_NEAR(shown.r, level0.r, 1e-4f);
    EXPECT_NEAR(shown.g, level0.g, 1e-4f);
    EXPECT_NEAR(shown.b, level0.b, 1e-4f);
}

// A locked kit tapped without its price says so, and nothing is bought or stored.
TEST_F(ShopFixture, ALockedKitWithoutEnoughPointsSaysSoAndStoresNothing) {
    bootWith(70);
    openChooserFromHome();
    ASSERT_TRUE(panel(2).isLockShown());
    auto& store = dynamic_cast<engine::MemoryPrefStore&>(engine().prefs());
    // Both the flush count and the unsaved values are taken before the tap. The count would show a
    // needless save, and the pending values would show something set but not yet saved.
    const int flushes = store.flushCount();
    const auto pending = store.pending();
    tap3d("BallPanel_2_Bg");
    frames(2);
    EXPECT_EQ(text("ToastText"), "Not enough points: 100 needed");
    EXPECT_TRUE(visible("ToastPanel"));
    EXPECT_EQ(SharedPreferences::LoadBonusScore(), 70);
    EXPECT_FALSE(SharedPreferences::isUnlockedCartBallKit(2));
    EXPECT_EQ(SharedPreferences::getCurrentBallKitId(), 0);
    EXPECT_TRUE(panel(2).isLockShown());
    EXPECT_EQ(store.flushCount(), flushes);
    EXPECT_EQ(store.pending(), pending) << "nothing new to store";
    EXPECT_EQ(chosenPanels(), std::vector<int>{0}) << "the chosen kit stays chosen";
}

// Reached from the chooser, the flat shop sells neon kits only: a ball kit costs the chooser's
// price wherever the game sells it.
TEST_F(ShopFixture, TheShopReachedFromTheChooserSellsNoBallKit) {
    bootWith(200);
    openChooserFromHome();
    tap3d("ChooserNeonButton");
    ASSERT_TRUE(visible("ShopLayer"));
    EXPECT_TRUE(visible("NeonKit_3"));
    EXPECT_EQ(text("ShopTitle"), "NEON KITS");
    EXPECT_FALSE(visible("ShopBallsTab")) << "no tab leads to ball kits";
    EXPECT_FALSE(visible("ShopNeonsTab"));
    for (int id = 0; id < 6; ++id) EXPECT_FALSE(visible("BallKit_" + std::to_string(id))) << id;
    press("NeonKit_3");
    // 200 - 10 = 190, so the neon kit was paid for at the flat shop's price, not at the chooser's
    // 100.
    EXPECT_EQ(SharedPreferences::LoadBonusScore(), 190) << "a neon kit costs 10 here";
    press("ShopHomeButton");
    openChooserFromHome();
    EXPECT_TRUE(panel(4).isLockShown()) << "ball kits are bought here, for 100";
}

// The flat shop's full two-tab screen (not opened by the game's flow) still sells both kinds.
TEST_F(ShopFixture, AKitBoughtInTheFlatShopShowsUnlockedInTheChooser) {
    // The prices differ by place: the flat shop takes 10 for kit 4, so 190 points are left at the
    // end, where the chooser would have left 100.
    bootWith(200);
    openChooserFromHome();
    ASSERT_TRUE(panel(4).isLockShown());
    // The chooser is closed first, so that the later reopening must read the lock state afresh.
    tap3d("ChooserBackButton");
    refs_.shop->get<game::ShopItemSetting>()->ShowCartSeting();
    frames(1);
    ASSERT_TRUE(visible("ShopBallsTab"));
    EXPECT_EQ(text("ShopTitle"), "KIT SHOP");
    press("ShopBallsTab");
    press("BallKit_4");
    ASSERT_TRUE(SharedPreferences::isUnlockedCartBallKit(4));
    press("ShopHomeButton");
    openChooserFromHome();
    EXPECT_FALSE(panel(4).isLockShown());
    EXPECT_FALSE(visible("BallPanel_4_Price"));
    EXPECT_EQ(chosenPanels(), std::vector<int>{4}) << "bought there, it is the current kit";
    EXPECT_EQ(chooser().bonus->text, "190");
}

struct ShopCase {
    const char* tab;    ///< the tab button pressed first
    const char* panel;  ///< the panel tapped: kit 3 of that tab
    int stored;
    bool buys;
};

class ShopPurchase : public ShopFixture, public ::testing::WithParamInterface<ShopCase> {};

TEST_P(ShopPurchase, ALockedKitCostsTenStoredPoints) {
    const ShopCase c = GetParam();
    bootWith(c.stored);
    // The full screen is opened directly because the way in through the chooser hides the tabs
    // that this test presses.
    refs_.shop->get<game::ShopItemSetting>()->ShowCartSeting();
    frames(1);
    press(c.tab);
    const bool neon = std::string(c.tab) == "ShopNeonsTab";
    ASSERT_TRUE(visible(c.panel));
    // A reference to the live panel, so the lock read after the tap shows the new state.
    const game::CartPanel& kit = *engine().scene().find(c.panel)->get<game::CartPanel>();
    ASSERT_TRUE(kit.isLockShown());
    auto& store = dynamic_cast<engine::MemoryPrefStore&>(engine().prefs());
    const int flushes = store.flushCount();
    press(c.panel);
    // The tap's unlock, current kit and price are saved in one step (a neon kit's unlock
    // flushes twice before the price is set): a crash never keeps a kit unpaid.
    EXPECT_EQ(store.flushCount() - flushes, c.buys ? 1 : 0);
    if (c.buys) {
        // Nothing may be left unsaved after a purchase; otherwise a crash could part the kit from
        // its price.
        EXPECT_TRUE(store.pending().empty());
    }
    // With 10 stored, the tap leaves 0; with 9 it is refused and 9 remain.
    const int left = c.buys ? c.stored - 10 : c.stored;
    EXPECT_EQ(SharedPreferences::LoadBonusScore(), left);
    EXPECT_EQ(ApplicationModel::bonusScore, left);
    EXPECT_EQ(text("BonusScoreText"), std::to_string(left));
    EXPECT_EQ(kit.isLockShown(), !c.buys);
    if (neon) {
        EXPECT_EQ(SharedPreferences::isUnlockedCartNeonKit(3), c.buys);
        EXPECT_EQ(SharedPreferences::getCurrentNeonKitId(), c.buys ? 3 : 0);
        // Ball and neon kits share the same ids, so kit 3 of the other kind is checked too: buying
        // one must not unlock both.
        EXPECT_FALSE(SharedPreferences::isUnlockedCartBallKit(3));
    } else {
        EXPECT_EQ(SharedPreferences::isUnlockedCartBallKit(3), c.buys);
        EXPECT_EQ(SharedPreferences::getCurrentBallKitId(), c.buys ? 3 : 0);
        EXPECT_FALSE(SharedPreferences::isUnlockedCartNeonKit(3));
    }
    // Unlocked now (or still locked): a second tap is free either way when bought.
    press(c.panel);
    // After a purchase there are 0 points left and the tap only chooses the kit again. After a
    // refusal the second tap is refused as well, and the 9 points stay.
    EXPECT_EQ(SharedPreferences::LoadBonusScore(), c.buys ? left : c.stored);
}

INSTANTIATE_TEST_SUITE_P(AtTheEdge, ShopPurchase,
                         ::testing::Values(ShopCase{"ShopNeonsTab", "NeonKit_3", 9, false},
                                           ShopCase{"ShopNeonsTab", "NeonKit_3", 10, true},
                                           ShopCase{"ShopBallsTab", "BallKit_3", 9, false},
                                           ShopCase{"ShopBallsTab", "BallKit_3", 10, true}),
                         [](const auto& info) {
                             // The first four letters of the panel keep the names apart, as both
                             // tabs use 9 and 10 points: NeonStored9, BallStored9 and so on.
                             return std::string(info.param.panel).substr(0, 4) + "Stored" +
                                    std::to_string(info.param.stored);
                         });

}  // namespace
}  // namespace scenario
