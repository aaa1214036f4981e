#include "platform/input/Input.h"

#include <algorithm>

namespace engine {

Input::Input() {
    pending_.reserve(32);
    deferred_.reserve(8);
    scratch_.reserve(40);
    touches_.reserve(10);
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

Touch* Input::find(int fingerId) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

bool Input::hasTouch(int fingerId) const {
    return std::any_of(touches_.begin(), touches_.end(),
                       [&](const Touch& t) { return t.fingerId == fingerId; });
}

void Input::beginFrame() {
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended ||
                                             t.phase == TouchPhase::Canceled;
                                  }),
                   touches_.end());
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;
    keysDown_.clear();
    if (observer_) observer_->onFrameInput(pending_);

    // Events held back from the previous frame come first, then this frame's.
    scratch_.clear();
    scratch_.insert(scratch_.end(), deferred_.begin(), deferred_.end());
    scratch_.insert(scratch_.end(), pending_.begin(), pending_.end());
    deferred_.clear();
    pending_.clear();

    for (const Event& e : scratch_) {
        Touch* t = e.kind == Kind::KeyDown ? nullptr : find(e.fingerId);
        switch (e.kind) {
            case Kind::Down:
                if (t) {
                    t->position = e.pos;
                    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
                } else {
                    touches_.push_back({e.fingerId, e.pos, TouchPhase::Began});
                }
                break;
            case Kind::Move:
                if (t) {
                    t->position = e.pos;
                    if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
                }
                break;
            case Kind::Up:
            case Kind::Cancel:
                if (!t) break;
                if (t->phase == TouchPhase::Began) {
                    deferred_.push_back(e);  // keep the began phase visible for one whole frame
                } else {
                    t->phase = e.kind == Kind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                }
                break;
            case Kind::KeyDown:
                keysDown_.push_back(e.key);
                break;
        }
    }
    if (!touches_.empty()) {
        pointer_ = touches_.front().position;
        hasPointer_ = true;
    }
}

bool Input::getKeyDown(Key key) const {
    return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

}  // namespace engine
