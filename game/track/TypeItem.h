#pragma once
/// One queued choice of the lane pattern generator: the type (length class 1..6) of a cube
/// still to be placed. A plain record; the queues hold it by shared pointer because the first
/// record of a run sits on both sides' queues at once.

#include <cstdint>

namespace game {

struct TypeItem {
    int32_t type = 0;
    TypeItem* next = nullptr;  ///< unused link; never set or read
};

}  // namespace game
