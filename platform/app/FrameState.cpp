/*
 * A single template walk feeds two sinks, so the hash and the named list cover the same fields in
 * the same order. `Hasher` mixes in just the bits, while `Lister` keeps name, bits and text. The
 * order is part of the result: moving, adding or dropping a field changes the hashes of otherwise
 * equal frames.
 */
#include "platform/app/FrameState.h"

#include <sstream>
#include "platform/core/Bits.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/time/FrameClock.h"

namespace engine {

namespace {

/// Walks every field in a fixed order; `Sink` takes (name parts, bits, value text).
template <class Sink>
void visitFrameState(Engine& engine, const RunStatus& run, Sink&& sink) {
    const FrameClock& c = engine.clock();
    sink("clock", "time", bitCast<uint64_t>(c.time()), c.time());
    sink("clock", "unscaledTime", bitCast<uint64_t>(c.unscaledTime()), c.unscaledTime());
    sink("clock", "timeScale", bitCast<uint32_t>(c.timeScale()), c.timeScale());
    sink("run", "playing", run.playing, run.playing);
    sink("run", "gameOver", run.gameOver, run.gameOver);
    // Through 32 bits first, so a negative value is not sign-extended when the sink widens it: -1
    // arrives as 0xffffffff, not as 64 set bits.
    sink("run", "score", static_cast<uint32_t>(run.score), run.score);
    sink("run", "level", static_cast<uint32_t>(run.level), run.level);
    sink("run", "bonus", static_cast<uint32_t>(run.bonus), run.bonus);
    const auto& objects = engine.scene().objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const SceneObject& o = *objects[i];
        auto vec = [&](const char* what, const float* v, int n) {
            static const char* const axes[] = {".x", ".y", ".z", ".w"};
            for (int k = 0; k < n; ++k) sink(&o, i, what, axes[k], bitCast<uint32_t>(v[k]), v[k]);
        };
        sink(&o, i, "active", "", o.activeSelf(), o.activeSelf());
        const Vec3 p = o.localPosition(), s = o.localScale();
        const Quat q = o.localRotation();
        const float pf[] = {p.x, p.y, p.z}, qf[] = {q.x, q.y, q.z, q.w}, sf[] = {s.x, s.y, s.z};
        vec("position", pf, 3);
        vec("rotation", qf, 4);
        vec("scale", sf, 3);
        // Objects without a body add nothing here, so gaining or losing one also shifts what
        // follows in the hash.
        if (const auto* body = o.get<Rigidbody>()) {
            const Vec3 v = body->velocity(), w = body->angularVelocity();
            const float vf[] = {v.x, v.y, v.z}, wf[] = {w.x, w.y, w.z};
            vec("velocity", vf, 3);
            vec("angularVelocity", wf, 3);
        }
    }
}

/// FNV-1a over 64-bit words: cheap enough for every frame of a 10-minute run.
struct Hasher {
    uint64_t h = 0xcbf29ce484222325ull;
    // Takes the word byte by byte, lowest first, by shifting, so the result does not depend on the
    // machine's byte order.
    void add(uint64_t bits) {
        for (int i = 0; i < 8; ++i) {
            h ^= (bits >> (8 * i)) & 0xff;
            h *= 0x100000001b3ull;
        }
    }
    template <class V>
    void operator()(const char*, const char*, uint64_t bits, const V&) {
        add(bits);
    }
    template <class V>
    void operator()(const SceneObject*, size_t, const char*, const char*, uint64_t bits, const V&) {
        add(bits);
    }
};

template <class V>
std::string text(const V& v) {
    std::ostringstream s;
    // Seventeen significant digits are enough to tell any two different doubles apart in the text.
    s.precision(17);
    s << v;
    return s.str();
}

/// Lists every field with its name and value.
struct Lister {
    std::vector<FrameStateField>& out;
    template <class V>
    void operator()(const char* group, const char* what, uint64_t bits, const V& v) {
        out.push_back({std::string(group) + "." + what, bits, text(v)});
    }
    template <class V>
    void operator()(const SceneObject* o, size_t index, const char* what, const char* axis,
                    uint64_t bits, const V& v) {
        out.push_back({"objects[" + std::to_string(index) + "] " + o->name() + "." + what + axis,
                       bits, text(v)});
    }
};

}  // namespace

uint64_t frameStateHash(Engine& engine, const RunStatus& run) {
    Hasher h;
    // The walk takes the sink by reference, so the running hash is left in `h`.
    visitFrameState(engine, run, h);
    return h.h;
}

std::vector<FrameStateField> frameStateFields(Engine& engine, const RunStatus& run) {
    std::vector<FrameStateField> out;
    Lister lister{out};
    visitFrameState(engine, run, lister);
    return out;
}

}  // namespace engine
