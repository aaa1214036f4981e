// Cost of one headless game frame mid-run (physics and every behaviour, the built-in player
// tapping) against its physics floors, and the heap allocations of frames in which no cube is
// placed (expected: zero), counted at malloc level.
//
// The floors: the same bodies' per-frame states, recorded from the same seeded run, replayed
// into a Bullet world stepped as many times per frame as the game stepped. The stock floor is
// a stock world (dynamic-tree broadphase, default dispatcher and solver, bodies removed when
// they leave). The configured floor is Bullet as the game sets it up, from the game's own
// set-up code (platform/physics/bullet/BulletSetup.h): its contact pools, the closed-form
// sphere-box algorithm, its broadphase, pair rule, split impulses, continuous collision and
// bounds refresh, bodies sized, placed and parked as the game does. floor_ratio is against
// the configured floor: what is left over it is the game's own work (the glue between the
// scene and Bullet, the behaviours, the player, the UI). Game and floors are timed in
// alternating blocks of the same process, so a busy machine slows them alike; the ratios are
// what count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "game/autoplay/AutoPlayer.h"
#include "game/model/ApplicationModel.h"
#include "game/scene/GameScene.h"
#include "game/track/MapCube.h"
#include "platform/app/ReplayRecorder.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/bullet/BulletSetup.h"
#include "support/MallocCounter.h"

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr double kWarmSeconds = 30.0;

/// A run in progress: booted, Play pressed by the player, then `warmSeconds` of play.
struct MidRun {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<game::AutoPlayer> player;

    explicit MidRun(double warmSeconds) {
        engine::EngineConfig config;
        config.seed = 7;
        config.assetRoot = DUOHOP_BENCH_ASSETS;
        engine = std::make_unique<engine::Engine>(std::move(config));
        std::string error;
        if (!game::buildGameScene(*engine, error)) throw std::runtime_error(error);
        engine->launch();
        player = std::make_unique<game::AutoPlayer>();
        for (int i = 0; i < static_cast<int>(warmSeconds / kDt); ++i) frame();
        if (!game::ApplicationModel::isPlayingState())
            throw std::runtime_error("the warm-up run ended");
    }
    ~MidRun() {
        player.reset();
        engine.reset();
    }
    void input() { player->beforeFrame(*engine); }
    void frame() {
        input();
        engine->frame(kDt);
    }
    /// Sum of cube placements so far: it moves exactly when a spawn step placed a cube.
    unsigned placements() const {
        unsigned n = 0;
        for (const auto& obj : engine->scene().objects())
            if (auto* cube = obj->get<game::MapCube>()) n += cube->placementCount();
        return n;
    }
};

// --- the floor: a recording of the bodies, replayed into stock Bullet -------------------------

enum class Motion { Static, Kinematic, Dynamic };

struct BodySpec {
    Motion motion = Motion::Static;
    bool trigger = false;
    bool sphere = false;
    btVector3 half{0.5f, 0.5f, 0.5f};  ///< boxes, local units (scaled by the state's scale)
    float radius = 0.5f;               ///< spheres, world units
    float mass = 1.0f;
    int layer = 0;
    const void* owner = nullptr;  ///< the object (one object's colliders never meet)
    engine::Vec3 boxSize{1.0f};   ///< boxes, the collider's own size
    float localRadius = 0.5f;     ///< spheres, the collider's own radius
};

struct BodyState {
    int body = 0;
    btTransform transform;
    btVector3 velocity{0, 0, 0};  ///< dynamic bodies
    btVector3 spin{0, 0, 0};
    btVector3 scale{1, 1, 1};  ///< boxes: the object's scale
    bool gravity = true;       ///< dynamic bodies: whether gravity pulls them
};

/// One frame: the states written before it (every dynamic body, and code-moved others), the
/// bodies that joined or left the world, and the fixed steps the game took.
struct FrameRecord {
    int steps = 0;
    size_t statesEnd = 0, joinsEnd = 0, leavesEnd = 0;  // ends of ranges in the flat lists
};

struct Recording {
    float fixedStep = 1.0f / 120.0f;
    btVector3 gravity{0, -9.81f, 0};
    std::vector<BodySpec> bodies;
    std::vector<FrameRecord> frames;
    std::vector<BodyState> states;
    std::vector<int> joins, leaves;
};

btVector3 toBt(engine::Vec3 v) {
    return {v.x, v.y, v.z};
}

/// Watches the scene's colliders frame by frame (outside any timing).
class Recorder {
public:
    explicit Recorder(engine::Engine& e) : engine_(e) {
        rec_.fixedStep = e.physics().fixedStep();
        rec_.gravity = toBt(e.physics().gravity());
    }

    /// The state before the next frame; call after input, before Engine::frame.
    void beforeFrame() {
        steps_ = engine_.physics().stepsTaken();
        for (const auto& owned : engine_.scene().objects()) {
            const engine::SceneObject& o = *owned;
            const auto* collider = o.get<engine::Collider>();
            if (!collider) continue;
            auto [it, fresh] = index_.try_emplace(collider, static_cast<int>(rec_.bodies.size()));
            if (fresh) {
                rec_.bodies.push_back(specOf(o, *collider));
                seen_.push_back({});
            }
            const int id = it->second;
            Seen& seen = seen_[static_cast<size_t>(id)];
            const bool active = o.activeInHierarchy();
            if (active != seen.inWorld) (active ? rec_.joins : rec_.leaves).push_back(id);
            seen.inWorld = active;
            if (!active) continue;
            BodyState s;
            s.body = id;
            const engine::Quat q = o.rotation();
            s.transform = btTransform(btQuaternion(q.x, q.y, q.z, q.w), toBt(o.position()));
            s.scale = toBt(glm::abs(o.lossyScale()));
            const BodySpec& spec = rec_.bodies[static_cast<size_t>(id)];
            if (spec.motion == Motion::Dynamic) {
                const auto* rb = o.get<engine::Rigidbody>();
                s.velocity = toBt(rb->velocity());
                s.spin = toBt(rb->angularVelocity());
                s.gravity = rb->useGravity();
            } else if (seen.version == o.transformVersion()) {
                continue;  // not moved by code: nothing to write
            }
            seen.version = o.transformVersion();
            rec_.states.push_back(s);
        }
    }
    void afterFrame() {
        FrameRecord f;
        f.steps = engine_.physics().stepsTaken() - steps_;
        f.statesEnd = rec_.states.size();
        f.joinsEnd = rec_.joins.size();
        f.leavesEnd = rec_.leaves.size();
        rec_.frames.push_back(f);
    }
    Recording take() { return std::move(rec_); }

private:
    struct Seen {
        bool inWorld = false;
        uint64_t version = ~uint64_t(0);
    };
    static BodySpec specOf(const engine::SceneObject& o, const engine::Collider& c) {
        BodySpec spec;
        spec.trigger = c.isTrigger();
        spec.layer = c.layer();
        spec.owner = &o;
        if (const auto* rb = o.get<engine::Rigidbody>()) {
            spec.motion = rb->isKinematic() ? Motion::Kinematic : Motion::Dynamic;
            spec.mass = rb->mass();
        }
        const engine::Vec3 scale = glm::abs(o.lossyScale());
        if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c)) {
            spec.sphere = true;
            spec.radius = sphere->radius() * std::max({scale.x, scale.y, scale.z});
            spec.localRadius = sphere->radius();
        } else if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
            spec.half = toBt(glm::abs(box->size()) * 0.5f);
            spec.boxSize = box->size();
        }
        return spec;
    }

    engine::Engine& engine_;
    Recording rec_;
    std::unordered_map<const engine::Collider*, int> index_;
    std::vector<Seen> seen_;
    int steps_ = 0;
};

/// A stock Bullet world holding the recorded bodies.
class StockFloor {
public:
    explicit StockFloor(const Recording& rec) : rec_(rec) {
        world_.setGravity(rec.gravity);
        for (const BodySpec& spec : rec.bodies) {
            std::unique_ptr<btCollisionShape> shape;
            if (spec.sphere)
                shape = std::make_unique<btSphereShape>(spec.radius);
            else
                shape = std::make_unique<btBoxShape>(spec.half);
            const float mass = spec.motion == Motion::Dynamic ? spec.mass : 0.0f;
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape->calculateLocalInertia(mass, inertia);
            auto body = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape.get(), inertia));
            int flags = body->getCollisionFlags();
            if (spec.motion == Motion::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            if (spec.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            body->setCollisionFlags(flags);
            if (spec.motion != Motion::Static) body->setActivationState(DISABLE_DEACTIVATION);
            shapes_.push_back(std::move(shape));
            bodies_.push_back(std::move(body));
        }
    }
    ~StockFloor() {
        for (size_t i = 0; i < bodies_.size(); ++i)
            if (bodies_[i]->isInWorld()) world_.removeRigidBody(bodies_[i].get());
    }

    /// Replays frame `i`: membership, the written states, then the game's number of steps.
    void frame(size_t i) {
        const FrameRecord& f = rec_.frames[i];
        const FrameRecord* prev = i ? &rec_.frames[i - 1] : nullptr;
        for (size_t k = prev ? prev->leavesEnd : 0; k < f.leavesEnd; ++k)
            world_.removeRigidBody(bodies_[static_cast<size_t>(rec_.leaves[k])].get());
        for (size_t k = prev ? prev->joinsEnd : 0; k < f.joinsEnd; ++k)
            world_.addRigidBody(bodies_[static_cast<size_t>(rec_.joins[k])].get());
        for (size_t k = prev ? prev->statesEnd : 0; k < f.statesEnd; ++k) {
            const BodyState& s = rec_.states[k];
            btRigidBody& b = *bodies_[static_cast<size_t>(s.body)];
            const BodySpec& spec = rec_.bodies[static_cast<size_t>(s.body)];
            if (!spec.sphere && b.getCollisionShape()->getLocalScaling() != s.scale)
                shapes_[static_cast<size_t>(s.body)]->setLocalScaling(s.scale);
            b.setWorldTransform(s.transform);
            b.setInterpolationWorldTransform(s.transform);
            if (spec.motion == Motion::Dynamic) {
                b.setLinearVelocity(s.velocity);
                b.setAngularVelocity(s.spin);
            }
        }
        for (int s = 0; s < f.steps; ++s) world_.stepSimulation(rec_.fixedStep, 0, rec_.fixedStep);
    }

private:
    const Recording& rec_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

/// Bullet as the game sets it up, holding the recorded bodies; they are sized, placed, parked
/// and given gravity as PhysicsCore does, with the game's own functions.
class ConfiguredFloor {
public:
    explicit ConfiguredFloor(const Recording& rec) : rec_(rec), bullet_(&filter_) {
        namespace d = engine::detail;
        bullet_.world->setGravity(rec.gravity);
        gravity_ = rec.gravity;
        for (const BodySpec& spec : rec.bodies) {
            Body b;
            b.motion = static_cast<d::Motion>(spec.motion);
            b.traits = {spec.owner, spec.layer, b.motion, spec.trigger, false};
            if (spec.sphere)
                b.shape = std::make_unique<btSphereShape>(0.5f);
            else
                b.shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
            b.body = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, b.shape.get()));
            b.mass = b.motion == d::Motion::Dynamic ? std::max(spec.mass, 1e-6f) : 0.0f;
            d::setMotion(*b.body, b.motion, spec.trigger, b.mass);
            bodies_.push_back(std::move(b));
        }
        for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i].body->setUserPointer(&bodies_[i]);
    }
    ~ConfiguredFloor() {
        for (Body& b : bodies_)
            if (b.inWorld) bullet_.world->removeRigidBody(b.body.get());
    }

    void frame(size_t i) {
        namespace d = engine::detail;
        const FrameRecord& f = rec_.frames[i];
        const FrameRecord* prev = i ? &rec_.frames[i - 1] : nullptr;
        for (size_t k = prev ? prev->leavesEnd : 0; k < f.leavesEnd; ++k) {
            Body& b = bodies_[static_cast<size_t>(rec_.leaves[k])];
            if (b.motion == d::Motion::Dynamic) {
                bullet_.world->removeRigidBody(b.body.get());
                b.inWorld = false;
            } else {
                d::park(bullet_, *b.body, static_cast<uint32_t>(rec_.leaves[k] + 1));
                b.traits.parked = true;
            }
        }
        for (size_t k = prev ? prev->joinsEnd : 0; k < f.joinsEnd; ++k)
            join(static_cast<size_t>(rec_.joins[k]));
        for (size_t k = prev ? prev->statesEnd : 0; k < f.statesEnd; ++k) {
            const BodyState& s = rec_.states[k];
            Body& b = bodies_[static_cast<size_t>(s.body)];
            placeAt(static_cast<size_t>(s.body), s);
            if (b.motion == d::Motion::Dynamic) {
                b.body->setLinearVelocity(s.velocity);
                b.body->setAngularVelocity(s.spin);
                setGravity(b, s.gravity);
            }
        }
        for (int s = 0; s < f.steps; ++s) bullet_.step(rec_.fixedStep);
    }

private:
    struct Body {
        engine::detail::Motion motion = engine::detail::Motion::Static;
        engine::detail::PairTraits traits;
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btRigidBody> body;
        float mass = 0.0f;
        btVector3 sizedFor{-1, -1, -1};
        bool inWorld = false;
    };
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            const auto* a = static_cast<const Body*>(
                static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserPointer());
            const auto* b = static_cast<const Body*>(
                static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserPointer());
            return engine::detail::pairMeets(a->traits, b->traits);
        }
    };

    /// The body's first state after it joins: the recording writes one the same frame.
    void join(size_t id) {
        namespace d = engine::detail;
        Body& b = bodies_[id];
        if (b.traits.parked) {
            d::unpark(*b.body, b.motion);
            b.traits.parked = false;
            return;  // placed with its state
        }
        bullet_.world->addRigidBody(b.body.get(), d::filterGroup(b.motion),
                                    btBroadphaseProxy::AllFilter);
        b.body->clearForces();
        b.inWorld = true;
    }
    void placeAt(size_t id, const BodyState& s) {
        namespace d = engine::detail;
        Body& b = bodies_[id];
        const BodySpec& spec = rec_.bodies[id];
        if (s.scale != b.sizedFor) {
            d::sizeShape(*b.body, !spec.sphere, spec.boxSize, spec.localRadius,
                         engine::Vec3(s.scale.x(), s.scale.y(), s.scale.z()), b.motion, b.mass);
            b.sizedFor = s.scale;
        }
        d::place(*bullet_.world, *b.body, s.transform, b.motion, b.inWorld);
    }
    void setGravity(Body& b, bool on) {
        if (on) {
            b.body->setFlags(b.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(gravity_);
        } else {
            b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(btVector3(0, 0, 0));
        }
    }

    const Recording& rec_;
    Filter filter_;
    engine::detail::BulletWorld bullet_;
    btVector3 gravity_;
    std::vector<Body> bodies_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

template <class F>
double seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Game frames against the floor: rounds of one block of game frames (a fresh run of the same
/// seed, so it replays the recording exactly) and one block of the floor's frames.
void BM_FrameAgainstPhysicsFloor(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    Recording rec;
    {
        MidRun run(kWarmSeconds);
        Recorder recorder(*run.engine);
        for (int i = 0; i < frames; ++i) {
            run.input();
            recorder.beforeFrame();
            run.engine->frame(kDt);
            recorder.afterFrame();
        }
        if (!game::ApplicationModel::isPlayingState()) {
            state.SkipWithError("the run ended while recording");
            return;
        }
        rec = recorder.take();
    }
    std::vector<double> game, stock, configured, stockRatio, ratio;
    for (auto _ : state) {
        auto run = std::make_unique<MidRun>(kWarmSeconds);
        const double g = seconds([&] {
            for (int i = 0; i < frames; ++i) run->frame();
        });
        run.reset();
        double s, c;
        {
            StockFloor world(rec);
            s = seconds([&] {
                for (size_t i = 0; i < rec.frames.size(); ++i) world.frame(i);
            });
        }
        {
            ConfiguredFloor world(rec);
            c = seconds([&] {
                for (size_t i = 0; i < rec.frames.size(); ++i) world.frame(i);
            });
        }
        game.push_back(g / frames * 1e6);
        stock.push_back(s / frames * 1e6);
        configured.push_back(c / frames * 1e6);
        stockRatio.push_back(g / s);
        ratio.push_back(g / c);
    }
    const double r = median(ratio);
    state.counters["game_us"] = median(game);
    state.counters["stock_floor_us"] = median(stock);
    state.counters["stock_floor_ratio"] = median(stockRatio);
    state.counters["floor_us"] = median(configured);
    state.counters["floor_ratio"] = r;
    std::printf(
        "frame: game %.2f us, stock physics floor %.2f us (stock_floor_ratio=%.2f), physics "
        "floor as the game configures Bullet %.2f us, floor_ratio=%.2f\n",
        median(game), median(stock), median(stockRatio), median(configured), r);
}
BENCHMARK(BM_FrameAgainstPhysicsFloor)->Arg(1200)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_GameFrameMidRun(benchmark::State& state) {
    MidRun run(kWarmSeconds);
    for (auto _ : state) {
        run.frame();
        if (!game::ApplicationModel::isPlayingState()) state.SkipWithError("the run ended");
    }
    state.counters["score"] = game::ApplicationModel::score;
}
BENCHMARK(BM_GameFrameMidRun)->Unit(benchmark::kMicrosecond);

void BM_AllocationsPerFrameWithoutSpawn(benchmark::State& state) {
    if (!alloccount::available()) {
        state.SkipWithError("allocations cannot be counted in this build (sanitizer)");
        return;
    }
    MidRun run(kWarmSeconds);
    long long quietFrames = 0, quietAllocations = 0, spawnFrames = 0, spawnAllocations = 0;
    for (auto _ : state) {
        const unsigned before = run.placements();
        alloccount::start();
        run.frame();
        const long long made = alloccount::stop();
        if (run.placements() == before) {
            ++quietFrames;
            quietAllocations += made;
        } else {
            ++spawnFrames;
            spawnAllocations += made;
        }
    }
    state.counters["frames_without_spawn"] = static_cast<double>(quietFrames);
    state.counters["allocs_in_frames_without_spawn"] = static_cast<double>(quietAllocations);
    state.counters["allocs_per_spawn_frame"] =
        spawnFrames ? static_cast<double>(spawnAllocations) / static_cast<double>(spawnFrames)
                    : 0.0;
}
BENCHMARK(BM_AllocationsPerFrameWithoutSpawn)->Iterations(3600)->Unit(benchmark::kMicrosecond);

/// What recording a run costs a frame: one run, blocks of 240 frames with the replay recorder
/// on and off in turns (the order swapped every round), the ratio of their medians; then, each
/// round, 60 recorded frames counted one by one: the allocations of those that spawn no cube
/// (0 without recording, BM_AllocationsPerFrameWithoutSpawn).
void BM_RecordingCost(benchmark::State& state) {
    if (!alloccount::available()) {
        state.SkipWithError("allocations cannot be counted in this build (sanitizer)");
        return;
    }
    MidRun run(kWarmSeconds);
    engine::Replay header;
    header.tickSeconds = kDt;
    engine::ReplayRecorder recorder(header, run.engine->clock());
    std::vector<double> with, without;
    long long quietFrames = 0, quietAllocations = 0;
    bool recordFirst = true;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool on = (pass == 0) == recordFirst;
            run.engine->input().setObserver(on ? &recorder : nullptr);
            const double t = seconds([&] {
                for (int i = 0; i < 240; ++i) run.frame();
            });
            (on ? with : without).push_back(t / 240.0 * 1e6);
        }
        recordFirst = !recordFirst;
        // Then a block recorded and counted, frame by frame (not timed).
        run.engine->input().setObserver(&recorder);
        for (int i = 0; i < 60; ++i) {
            const unsigned before = run.placements();
            alloccount::start();
            run.frame();
            const long long made = alloccount::stop();
            if (run.placements() == before) {
                ++quietFrames;
                quietAllocations += made;
            }
        }
        if (!game::ApplicationModel::isPlayingState()) state.SkipWithError("the run ended");
    }
    run.engine->input().setObserver(nullptr);
    state.counters["us_per_frame_recording"] = median(with);
    state.counters["us_per_frame_not_recording"] = median(without);
    state.counters["ratio"] = median(with) / median(without);
    state.counters["recorded_frames_without_spawn"] = static_cast<double>(quietFrames);
    state.counters["allocs_in_them"] = static_cast<double>(quietAllocations);
    state.counters["recorded_frames"] = recorder.replay().frameCount();
}
BENCHMARK(BM_RecordingCost)->Iterations(61)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
