/*
 * Queues raw touch and key events as they are injected, then folds them once per frame into a list
 * of touches with phases. The inject calls only append to the queue, so nothing a reader sees
 * changes until `beginFrame` runs. That call drops finished touches, ages the rest, then replays
 * held-back ups followed by the new events. `touches_` and `lifted_` are parallel arrays and must
 * grow and shrink together.
 */
#include "platform/input/Input.h"

#include <algorithm>

namespace engine {

Input::Input() {
    pending_.reserve(32);
    deferred_.reserve(8);
    scratch_.reserve(40);
    touches_.reserve(10);
    lifted_.reserve(10);
    keysDown_.reserve(8);
}

void Input::touchDown(int fingerId, Vec2 p) {
    pending_.push_back({Kind::Down, fingerId, p, Key::Back});
}
void Input::touchMove(int fingerId, Vec2 p) {
    pending_.push_back({Kind::Move, fingerId, p, Key::Back});
}
void Input::touchUp(int fingerId) {
    pending_.push_back({Kind::Up, fingerId, {}, Key::Back});
}
void Input::touchCancel(int fingerId) {
    pending_.push_back({Kind::Cancel, fingerId, {}, Key::Back});
}
void Input::keyDown(Key key) {
    pending_.push_back({Kind::KeyDown, 0, {}, key});
}

// Searches from the back because new presses are appended, so the first match is the newest one.
int Input::findDown(int fingerId) const {
    for (size_t i = touches_.size(); i-- > 0;)
        if (touches_[i].fingerId == fingerId && !lifted_[i]) return static_cast<int>(i);
    return -1;
}

int Input::findNewest(int fingerId) const {
    for (size_t i = touches_.size(); i-- > 0;)
        if (touches_[i].fingerId == fingerId) return static_cast<int>(i);
    return -1;
}

int Input::findSerial(uint32_t serial) const {
    for (size_t i = 0; i < touches_.size(); ++i)
        if (touches_[i].serial == serial) return static_cast<int>(i);
    return -1;
}

bool Input::hasTouch(int fingerId) const {
    return findNewest(fingerId) >= 0;
}

bool Input::hasSerial(uint32_t serial) const {
    return findSerial(serial) >= 0;
}

void Input::beginFrame() {
    size_t kept = 0;
    for (size_t i = 0; i < touches_.size(); ++i) {
        const TouchPhase phase = touches_[i].phase;
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) continue;
        touches_[kept] = touches_[i];
        lifted_[kept] = lifted_[i];
        ++kept;
    }
    // Compaction keeps the order of beginning, so index 0 remains the oldest touch.
    touches_.resize(kept);
    lifted_.resize(kept);
    // Must come before the replay: an up held back for a touch still marked Began would be held
    // back again.
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;
    keysDown_.clear();
    // The observer gets only newly injected events, so a held-back up is reported once, in the
    // frame it arrived.
    if (observer_) observer_->onFrameInput(pending_);

    // Events held back from the previous frame come first, then this frame's.
    scratch_.clear();
    // Replaying from a copy lets the loop below refill `deferred_` while it iterates.
    scratch_.insert(scratch_.end(), deferred_.begin(), deferred_.end());
    for (const Event& e : pending_) scratch_.push_back({e, 0});
    deferred_.clear();
    pending_.clear();

    for (const Queued& q : scratch_) {
        const Event& e = q.event;
        switch (e.kind) {
            case Kind::Down: {
                const int i = findDown(e.fingerId);
                if (i < 0) {  // a new press, also of a finger whose last touch is ending
                    touches_.push_back({e.fingerId, e.pos, TouchPhase::Began, nextSerial_++});
                    lifted_.push_back(0);
                    break;
                }
                // A second down without an up between continues the same press and keeps its
                // serial.
                Touch& t = touches_[static_cast<size_t>(i)];
                t.position = e.pos;
                if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
                break;
            }
            case Kind::Move: {
                int i = findDown(e.fingerId);
                // A move after the up still updates the position of the lifted touch, but an Ended
                // phase stays.
                if (i < 0) i = findNewest(e.fingerId);
                if (i < 0) break;
                Touch& t = touches_[static_cast<size_t>(i)];
                t.position = e.pos;
                if (t.phase == TouchPhase::Stationary) t.phase = TouchPhase::Moved;
                break;
            }
            case Kind::Up:
            case Kind::Cancel: {
                // Down and up of one finger in frame 1 give Began with serial 1 and queue the up
                // with that serial; frame 2 finds serial 1 and shows Ended; frame 3 drops it.
                const int i = q.serial ? findSerial(q.serial) : findDown(e.fingerId);
                // An up with no matching press, such as a repeated one, is ignored.
                if (i < 0) break;
                Touch& t = touches_[static_cast<size_t>(i)];
                lifted_[static_cast<size_t>(i)] = 1;
                if (t.phase == TouchPhase::Began) {
                    // Keep the began phase visible for one whole frame; the up stays this
                    // press's even if the finger is pressed again meanwhile.
                    deferred_.push_back({e, t.serial});
                } else {
                    t.phase = e.kind == Kind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                }
                break;
            }
            case Kind::KeyDown:
                keysDown_.push_back(e.key);
                break;
        }
    }
    // With no touches left, the last position is kept.
    if (!touches_.empty()) {
        pointer_ = touches_.front().position;
        hasPointer_ = true;
    }
}

bool Input::getKeyDown(Key key) const {
    return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

}  // namespace engine
