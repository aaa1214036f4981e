// The notice that progress is not being saved stays up on every screen while saves fail: it
// must leave every button of every screen in view, upright and lying, phone and desktop sizes.

#include <vector>

#include "GameFixture.h"
#include "game/model/ApplicationModel.h"
#include "game/shop/ShopItemSetting.h"
#include "platform/physics/Physics.h"
#include "platform/render/LayerOrder.h"

namespace scenario {
namespace {

using engine::Rect;
using engine::Vec2;
using engine::Vec3;

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

class SaveNoticePlacement : public GameFixture {
protected:
    void SetUp() override {
        saveNotice_ = true;
        auto prefs = std::make_unique<engine::MemoryPrefStore>();
        prefs->failFlushesWith("disk full");
        boot(std::move(prefs));
    }

    /// Where the camera shows the pick box of a shown 3D object, as a screen rectangle.
    Rect screenBox(const engine::SceneObject& obj, const engine::BoxCollider& box) {
        const engine::Camera* cam = engine().mainCamera();
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 local((corner & 1 ? 0.5f : -0.5f) * box.size().x,
                             (corner & 2 ? 0.5f : -0.5f) * box.size().y,
                             (corner & 4 ? 0.5f : -0.5f) * box.size().z);
            const Vec3 p = cam->worldToScreenPoint(obj.transformPoint(local));
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    /// Every size: the notice is shown, and no button or 3D pick shape in view lies under it.
    void expectClear(const char* screen) {
        SCOPED_TRACE(screen);
        // A flush has failed by now: the game saves as it goes (launches, screens, scores).
        engine().prefs().setInt("probe", 1);
        engine().prefs().flush();
        frames(1);
        ASSERT_TRUE(visible(engine::SaveNotice::kLayerName));
        for (const Vec2 size : {Vec2{1080, 1920}, Vec2{1920, 1080}, Vec2{540, 960}, Vec2{1280, 720},
                                Vec2{720, 1600}}) {
            SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
            engine().setScreenSize(size);
            frames(1);
            engine().ui().layout(engine().scene(), size);
            const Rect notice =
                engine().scene().find("SaveNoticePanel")->get<engine::UIElement>()->screenRect();
            EXPECT_GE(notice.y, 0.0f);
            EXPECT_LE(notice.x + notice.width, size.x);
            int checked = 0;
            for (const auto& obj : engine().scene().objects()) {
                if (!obj->activeInHierarchy()) continue;
                if (const auto* button = obj->get<engine::Button>()) {
                    const Rect r = button->screenRect();
                    if (r.width <= 0.0f || r.y > size.y || r.y + r.height < 0.0f) continue;
                    ++checked;
                    EXPECT_FALSE(overlap(notice, r)) << obj->name();
                } else if (const auto* box = obj->get<engine::BoxCollider>();
                           box && engine::layer3DRootOf(*obj)) {
                    ++checked;
                    EXPECT_FALSE(overlap(notice, screenBox(*obj, *box))) << obj->name();
                }
            }
            EXPECT_GT(checked, 0) << "the screen has something to tap";
        }
        engine().setScreenSize({1080, 1920});
        frames(1);
    }
};

TEST_F(SaveNoticePlacement, LeavesEveryButtonOfEveryScreenInView) {
    expectClear("home");
    press("HomeCartButton");
    expectClear("kit chooser");
    tap3d("ChooserNeonButton");
    expectClear("neon shop");
    press("ShopHomeButton");
    // The full two-tab screen, which the game's flow does not open.
    refs_.shop->get<game::ShopItemSetting>()->ShowCartSeting();
    frames(1);
    expectClear("ball shop");
    press("ShopHomeButton");
    press("RankButton");
    frames(1);
    expectClear("leaderboard");
    press("LeaderboardCloseButton");
    press("PlayButton");
    expectClear("how to play");
    press("How2PlayPlayButton");
    expectClear("playing");
    press("PauseButton");
    expectClear("pause");
    press("ResumeButton");
    for (int i = 0; i < 60 * 30 && !game::ApplicationModel::isGameOverState(); ++i) frames(1);
    ASSERT_TRUE(game::ApplicationModel::isGameOverState());
    seconds(1.0);
    expectClear("game over");
}

}  // namespace
}  // namespace scenario
