/*
 * Folds the rule constants into one 64-bit FNV-1a hash, a byte at a time. The result depends on
 * the order of the add calls as well as on the values, so moving a line changes the hash just as
 * editing a constant does.
 */
#include "game/model/RulesHash.h"

#include "platform/core/Bits.h"

#include "game/balls/Ball3D.h"
#include "game/model/Tuning.h"
#include "game/track/MapCube.h"

namespace game {

namespace {

struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    // Takes the low byte first by shifting, so the machine's byte order has no effect.
    void add(uint64_t bits) {
        for (int i = 0; i < 8; ++i) {
            h ^= (bits >> (8 * i)) & 0xff;
            h *= 0x100000001b3ull;
        }
    }
    // Hashes the exact bit pattern, so even a change in a float's last bit counts.
    void add(float v) { add(static_cast<uint64_t>(engine::bitCast<uint32_t>(v))); }
    // Goes through uint32_t so that a negative value isn't sign-extended: -1 adds 0xffffffff with
    // four zero bytes after it.
    void add(int v) { add(static_cast<uint64_t>(static_cast<uint32_t>(v))); }
    void add(Vec3 v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
};

}  // namespace

uint64_t rulesHash() {
    using namespace tuning;
    Fnv f;
    f.add(GRAVITY);
    f.add(FIXED_STEP);
    f.add(BALL_RADIUS);
    f.add(BALL_MASS);
    f.add(BALL_FRICTION);
    f.add(BALL_BOUNCE);
    f.add(CUBE_POOL_SIZE);
    f.add(BONUS_POOL_SIZE);
    f.add(BONUS_SIZE);
    f.add(BONUS_TRIGGER_SIZE);
    f.add(RUNWAY_BACK_Z);
    f.add(RUNWAY_FRONT_Z);
    f.add(RUNWAY_LIFT);
    f.add(TRACK_WIDTH);
    f.add(TRACK_HEIGHT);
    f.add(PARKED);
    f.add(Ball3D::HOP_SIDE_SPEED);
    f.add(Ball3D::HOP_UP_SPEED);
    f.add(Ball3D::START_SPEED);
    f.add(Ball3D::MAX_SPEED);
    f.add(Ball3D::SPEED_STEP);
    for (float z : {MapCube::Z_SCALE_1, MapCube::Z_SCALE_2, MapCube::Z_SCALE_3, MapCube::Z_SCALE_4,
                    MapCube::Z_SCALE_5, MapCube::Z_SCALE_6})
        f.add(z);
    for (float x : {MapCube::X_LL, MapCube::X_LR, MapCube::X_RL, MapCube::X_RR}) f.add(x);
    return f.h;
}

}  // namespace game
