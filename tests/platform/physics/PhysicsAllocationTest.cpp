// Once warmed up, a game-like frame (two hopping balls, recycled and rescaled track cubes,
// riding bonus triggers that are collected and shown again, a tap ray) allocates nothing:
// neither through operator new nor inside Bullet, nor anywhere at malloc level.

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "support/MallocCounter.h"

// Bullet's allocator hook (LinearMath/btAlignedAllocator.h; Bullet headers are private to
// the platform library). Bullet allocates through it with malloc-compatible blocks.
void btAlignedAllocSetCustom(void* (*allocFunc)(std::size_t), void (*freeFunc)(void*));

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_newCalls{0};
std::atomic<long> g_bulletAllocs{0};

void* countedBulletAlloc(std::size_t n) {
    if (g_counting) ++g_bulletAllocs;
    return std::malloc(n);
}
void bulletFree(void* p) {
    std::free(p);
}
}  // namespace

// GCC takes the malloc/free pairing inside replaced operators for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (g_counting) ++g_newCalls;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The library's array forms forward to these.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
// The nothrow forms too (std::stable_sort's buffer): under ASan they would otherwise come from
// its runtime and reach the free above, which it reports as a mismatch.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (g_counting) ++g_newCalls;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}
#pragma GCC diagnostic pop

namespace engine {
namespace {

class Counter : public Behaviour {
public:
    int collisions = 0;
    int triggers = 0;
    void onCollisionEnter(SceneObject&) override { ++collisions; }
    void onTriggerEnter(SceneObject& other) override {
        ++triggers;
        if (other.tag() == "BonusItem") other.setActive(false);  // collected
    }
};

constexpr float kLanes[2][2] = {{-3.75f, -1.5f}, {1.5f, 3.75f}};

struct Side {
    SceneObject* ball = nullptr;
    Rigidbody* body = nullptr;
    int lane = 0;
    bool hopping = false;
    std::vector<SceneObject*> cubes;    // in track order, front first
    std::vector<SceneObject*> bonuses;  // one per cube, riding on it
    float endZ = -2.0f;
    int placed = 0;
};

class GameLikeScene {
public:
    explicit GameLikeScene(Engine& e) : engine_(e) {
        e.physics().setGravity({0, -100, 0});
        e.physics().setFixedStep(1.0f / 120.0f);
        for (int s = 0; s < 2; ++s) {
            Side& side = sides_[s];
            side.ball = &e.scene().create("ball");
            side.ball->setTag("Ball");
            side.ball->setPosition({kLanes[s][0], 0.7f, 2.0f});
            side.ball->add<SphereCollider>().setRadius(0.45f);
            side.body = &side.ball->add<Rigidbody>();
            side.body->setVelocity({0, 0, 8});
            side.ball->add<Counter>();
            for (int i = 0; i < 8; ++i) {
                SceneObject& cube = e.scene().create("cube");
                cube.setTag("CubeItem");
                cube.add<BoxCollider>();
                cube.add<Counter>();
                side.cubes.push_back(&cube);
                SceneObject& bonus = e.scene().create("bonus");
                bonus.setTag("BonusItem");
                bonus.setLocalScale(Vec3(0.6f));
                bonus.add<BoxCollider>().setTrigger(true);
                bonus.add<Counter>();
                side.bonuses.push_back(&bonus);
                place(side, i);
            }
        }
    }

    void frame() {
        for (Side& side : sides_) {
            const Vec3 p = side.ball->position();
            // Hop near the end of the cube under the ball (the one that contains its z).
            if (!side.hopping && nearCubeEnd(side, p.z)) {
                side.body->setVelocity(side.body->velocity() +
                                       Vec3(side.lane == 0 ? 6.0f : -6.0f, 20.0f, 0.0f));
                side.hopping = true;
            }
            for (size_t i = 0; i < side.cubes.size(); ++i) {
                SceneObject& cube = *side.cubes[i];
                if (cube.position().z < p.z - 12.0f)
                    place(side, static_cast<int>(i));  // recycle ahead
                SceneObject& bonus = *side.bonuses[i];
                bonus.setPosition(cube.position() + Vec3(0, 0.8f, 0));  // rides on its cube
            }
        }
        engine_.frame(1.0 / 60.0);
        for (int s = 0; s < 2; ++s) {
            Side& side = sides_[s];
            const Vec3 p = side.ball->position();
            const float target = kLanes[s][1 - side.lane];
            if (side.hopping && (side.lane == 0 ? p.x >= target : p.x <= target)) {
                side.body->setVelocity({0, 0, 8});
                side.body->setAngularVelocity({0, 0, 0});
                side.ball->setPosition({target, p.y, p.z});  // landing snap of x
                side.lane = 1 - side.lane;
                side.hopping = false;
            }
            side.ball->rotateWorld({8, 0, 0});  // visual spin
        }
        RaycastHit hit;
        engine_.physics().raycast({0, 10, sides_[0].ball->position().z}, {0, -1, 0.2f}, 50.0f, hit);
    }

    const Side& side(int s) const { return sides_[s]; }

private:
    bool nearCubeEnd(const Side& side, float z) const {
        for (SceneObject* cube : side.cubes) {
            if (std::abs(cube->position().x - kLanes[&side - sides_][side.lane]) > 0.01f) continue;
            const float half = cube->localScale().z * 0.5f;
            const float c = cube->position().z;
            if (z > c - half && z < c + half) return z > c + half - 1.0f;
        }
        return false;
    }

    // The next cube of a side: other sub-lane, starting half a unit before the last one ends,
    // 5 to 15 long; parked out of the way first, as a pool does.
    void place(Side& side, int i) {
        const int s = static_cast<int>(&side - sides_);
        const float length = 5.0f + 2.0f * static_cast<float>(side.placed % 6);
        SceneObject& cube = *side.cubes[i];
        cube.setPosition({0, 0, -10});
        cube.setLocalScale({1.8f, 0.5f, length});
        cube.setPosition({kLanes[s][side.placed % 2], 0, side.endZ + length * 0.5f});
        side.endZ += length - 0.5f;
        ++side.placed;
        side.bonuses[i]->setActive(side.placed % 2 == 0);
    }

    Engine& engine_;
    Side sides_[2];
};

TEST(PhysicsAllocationTest, AMidRunFrameAllocatesNothing) {
    Engine engine;
    GameLikeScene game(engine);
    engine.launch();
    btAlignedAllocSetCustom(countedBulletAlloc, bulletFree);
    for (int f = 0; f < 600; ++f) game.frame();  // warm-up: containers and pools reach size

    const int cubesHit = game.side(0).ball->get<Counter>()->collisions;
    const int bonusesHit = game.side(0).ball->get<Counter>()->triggers;
    g_newCalls = 0;
    g_bulletAllocs = 0;
    g_counting = true;
    alloccount::start();
    for (int f = 0; f < 240; ++f) game.frame();
    const long long mallocs = alloccount::stop();
    g_counting = false;
    btAlignedAllocSetCustom(nullptr, nullptr);

    EXPECT_EQ(g_newCalls.load(), 0);
    EXPECT_EQ(g_bulletAllocs.load(), 0);
    if (alloccount::available()) {
        EXPECT_EQ(mallocs, 0);
    }
    // It was a real run: both balls still on their tracks, hopping onto new cubes and
    // collecting bonuses, in the measured frames too.
    for (int s = 0; s < 2; ++s) {
        EXPECT_GT(game.side(s).ball->position().y, 0.5f) << s;
        EXPECT_GT(game.side(s).ball->position().z, 90.0f) << s;
        EXPECT_GT(game.side(s).ball->get<Counter>()->triggers, 3) << s;
    }
    EXPECT_GT(game.side(0).ball->get<Counter>()->collisions, cubesHit);
    EXPECT_GT(game.side(0).ball->get<Counter>()->triggers, bonusesHit);
}

}  // namespace
}  // namespace engine
