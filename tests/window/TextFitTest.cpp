// The texts that once ran off their cards and off the screen, measured with the font the
// window draws them in: each line lies inside its panel, at phone and desktop sizes alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/shop/ShopItemSetting.h"
#include "platform/app/sdl/SdlWindowedDriver.h"
#include "platform/assets/sdl/SdlAssetReader.h"
#include "platform/render/text/TextRasterizer.h"
#include "scenarios/GameFixture.h"

namespace scenario {
namespace {

using engine::Rect;
using engine::Vec2;

const engine::SdlAssetReader kFiles("");

class TextFit : public GameFixture {
protected:
    Rect rectOf(const std::string& name) {
        return engine().scene().find(name)->get<engine::UIElement>()->screenRect();
    }
    /// Where `name`'s ink lies across the screen, as the renderer places it in its rect.
    std::pair<float, float> span(const std::string& name) {
        const auto* t = engine().scene().find(name)->get<engine::Text>();
        const float scale = engine().ui().scaleFactor() * t->layoutScale();
        const int px = std::max(1, static_cast<int>(std::lround(t->fontSize * scale)));
        engine::TextBitmap b;
        EXPECT_TRUE(fonts_.render(t->text(), px, t->align, b)) << name;
        const Rect r = t->screenRect();
        const float w = static_cast<float>(b.width);
        const float x = t->align == engine::TextAlign::Left    ? r.x
                        : t->align == engine::TextAlign::Right ? r.x + r.width - w
                                                               : r.x + (r.width - w) * 0.5f;
        return {x, x + w};
    }
    /// The text `name` lies inside `box` with a margin (reference units) on either side, and
    /// on the screen.
    void expectInside(const std::string& name, const std::string& box, float margin) {
        SCOPED_TRACE(name + " in " + box);
        ASSERT_TRUE(visible(name));
        const auto [from, to] = span(name);
        const Rect b = rectOf(box);
        const float m = margin * engine().ui().scaleFactor();
        EXPECT_GE(from, b.x + m) << "runs past the left";
        EXPECT_LE(to, b.x + b.width - m) << "runs past the right";
        EXPECT_GE(from, 0.0f);
        EXPECT_LE(to, engine().screenSize().x);
    }
    void at(Vec2 size) {
        engine().setScreenSize(size);
        frames(1);
        engine().ui().layout(engine().scene(), size);
    }

    engine::TextRasterizer fonts_{engine::SdlWindowedDriver::kDefaultFont, kFiles};
    const std::vector<Vec2> sizes_ = {{540, 960}, {1080, 1920}, {1280, 720}};
};

TEST_F(TextFit, TheScoreServersBoardFitsItsPanelWithTheLongestNames) {
    ASSERT_TRUE(fonts_.ok()) << fonts_.error();
    scoreServer_ = true;
    boot();
    auto& server = dynamic_cast<BoardStandIn&>(engine().games());
    // The widest names a server gives (20 characters) and the longest rank line.
    server.allTime = BoardStandIn::board(99999, 99998, [](int) { return std::string(20, 'W'); });
    server.allTime.unsent = 500;
    press("RankButton");
    for (int i = 0; i < 10 && engine().mainThread()->pending() > 0; ++i) frames(1);
    ASSERT_TRUE(visible("LeaderboardRowAround2"));
    for (const Vec2 size : sizes_) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        at(size);
        for (const char* name : {"LeaderboardRank", "LeaderboardAllTimeTabLabel",
                                 "LeaderboardDailyTabLabel", "LeaderboardTitle"})
            expectInside(name, "LeaderboardPanel", 40);
        for (const char* row : {"1", "10", "Around1", "Around2"}) {
            const std::string r = row;
            expectInside("LeaderboardPlayer" + r, "LeaderboardRow" + r, 0);
            // The name ends before the score begins, the score before the date.
            EXPECT_LT(span("LeaderboardPlayer" + r).second, span("LeaderboardScore" + r).first);
            EXPECT_LT(span("LeaderboardScore" + r).second, span("LeaderboardDate" + r).first);
        }
        // The last row stays clear of the close button.
        const Rect last = rectOf("LeaderboardRowAround3");
        const Rect close = rectOf("LeaderboardCloseButton");
        EXPECT_GT(last.y, close.y + close.height);
    }
}

TEST_F(TextFit, TheSignedOutLineTheHowToPlayTextTheShopTitleAndTheKitSignFitTheirPanels) {
    ASSERT_TRUE(fonts_.ok()) << fonts_.error();
    signedOut_ = true;
    boot();
    press("RankButton");
    frames(2);
    ASSERT_NE(text("LeaderboardStatus").find("Not signed in"), std::string::npos);
    for (const Vec2 size : sizes_) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        at(size);
        expectInside("LeaderboardStatus", "LeaderboardPanel", 40);
        // Lines break where the text says, and the block stays between title and button.
        const Rect status = rectOf("LeaderboardStatus");
        EXPECT_GT(status.y,
                  rectOf("LeaderboardCloseButton").y + rectOf("LeaderboardCloseButton").height);
    }
    press("LeaderboardCloseButton");

    press("PlayButton");
    ASSERT_TRUE(visible("How2PlayLayer"));
    for (const Vec2 size : sizes_) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        at(size);
        for (const char* line : {"How2PlayTitle", "How2PlayLine1", "How2PlayLine2", "How2PlayLine3",
                                 "How2PlayLine4", "How2PlayKeys"})
            expectInside(line, "How2PlayPanel", 30);
    }
    press("How2PlayHomeButton");

    auto& shop = *refs_.shop->get<game::ShopItemSetting>();
    for (const bool neonsOnly : {true, false}) {
        SCOPED_TRACE(neonsOnly ? "neon kits" : "kit shop");
        if (neonsOnly)
            shop.ShowNeonKitShop();
        else
            shop.ShowCartSeting();
        for (const Vec2 size : sizes_) {
            SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
            at(size);
            expectInside("ShopTitle", "ShopBackdrop", 40);
            const Rect icon = rectOf("ShopTabIcon");
            EXPECT_LE(icon.x + icon.width, span("ShopTitle").first)
                << "the icon overlaps the title";
            EXPECT_GE(icon.x, rectOf("ShopBackdrop").x);
        }
        shop.HomeBtnClick();
    }

    // The sign a locked kit gives when the points are short.
    press("HomeCartButton");
    tap3d("BallPanel_2_Bg");
    frames(2);
    ASSERT_NE(text("ToastText").find("Not enough points"), std::string::npos);
    for (const Vec2 size : sizes_) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        at(size);
        expectInside("ToastText", "ToastPanel", 30);
    }
}

}  // namespace
}  // namespace scenario
