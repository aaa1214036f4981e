#pragma once
/// Touches with phases and keys. Backends (SDL, the headless script, the built-in player)
/// inject raw events; `beginFrame` folds them into the state the game reads for one frame.
/// A touch reported Ended or Canceled stays visible for that one frame, then disappears.
/// A touch cannot begin and end in the same frame: an up that arrives in the frame of its
/// down is held for the next frame, so the began phase is never lost.
///
/// Every touch-down counts: a pointer pressed again after its up (two mouse clicks within one
/// frame, or a release and a new press) starts a new touch with the same finger id, beside
/// the one that is ending, so one frame may show several touches of one finger. `serial`
/// tells the presses apart.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};  ///< screen pixels from the bottom-left corner
    TouchPhase phase = TouchPhase::Began;
    uint32_t serial = 0;  ///< one per touch-down, never reused by this Input (from 1)
};

enum class Key { Back, Left, Right, Pause };

/// One raw event as a backend injected it, before `beginFrame` folds it in.
struct InputEvent {
    enum class Kind { Down, Move, Up, Cancel, KeyDown };
    Kind kind;
    int fingerId;
    Vec2 pos;  ///< Down and Move only
    Key key;   ///< KeyDown only
};

/// Sees every frame's injected events, in order, as `beginFrame` takes them (a replay
/// recorder). It must not inject input itself.
class InputObserver {
public:
    virtual ~InputObserver() = default;
    /// Called once per `beginFrame`, also when `events` is empty.
    virtual void onFrameInput(const std::vector<InputEvent>& events) = 0;
};

class Input {
public:
    Input();

    // --- backend side ---
    void touchDown(int fingerId, Vec2 screenPos);
    void touchMove(int fingerId, Vec2 screenPos);
    void touchUp(int fingerId);
    void touchCancel(int fingerId);
    void keyDown(Key key);
    /// A tap: down at `screenPos` now, up in the next frame (the up is held back a frame).
    void tap(int fingerId, Vec2 screenPos) {
        touchDown(fingerId, screenPos);
        touchUp(fingerId);
    }
    /// Applies the events injected since the last frame.
    void beginFrame();
    /// Null: none. The observer must outlive its use here.
    void setObserver(InputObserver* observer) { observer_ = observer; }

    // --- game side ---
    int touchCount() const { return static_cast<int>(touches_.size()); }
    /// Touch `index` in order of beginning (0 is the oldest still down).
    const Touch& getTouch(int index) const { return touches_[static_cast<size_t>(index)]; }
    const std::vector<Touch>& touches() const { return touches_; }
    /// True while finger `fingerId` is seen this frame (in any phase).
    bool hasTouch(int fingerId) const;
    /// True while the touch of this press is seen this frame (in any phase).
    bool hasSerial(uint32_t serial) const;
    /// True in the frame in which the key went down.
    bool getKeyDown(Key key) const;
    /// Position of the pointer the UI considers current: touch 0 if any, else the last one seen.
    Vec2 pointerPosition() const { return pointer_; }
    bool hasPointer() const { return hasPointer_; }

private:
    using Kind = InputEvent::Kind;
    using Event = InputEvent;
    /// An event taken this frame or held back from the last one, with the press an up held
    /// back belongs to (0: find it by finger).
    struct Queued {
        Event event;
        uint32_t serial = 0;
    };
    /// The newest touch of `fingerId` that is still down (no up taken for it), or -1.
    int findDown(int fingerId) const;
    /// The newest touch of `fingerId` in any state, or -1.
    int findNewest(int fingerId) const;
    int findSerial(uint32_t serial) const;

    std::vector<Event> pending_;
    std::vector<Queued> deferred_;
    std::vector<Queued> scratch_;
    std::vector<Touch> touches_;
    std::vector<uint8_t> lifted_;  ///< per touch: an up or cancel was taken for it
    uint32_t nextSerial_ = 1;
    std::vector<Key> keysDown_;
    Vec2 pointer_{0.0f};
    bool hasPointer_ = false;
    InputObserver* observer_ = nullptr;
};

}  // namespace engine
