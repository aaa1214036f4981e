#pragma once
/// Touches with phases and keys. Backends (SDL, the headless script, the built-in player)
/// inject raw events; `beginFrame` folds them into the state the game reads for one frame.
/// A touch reported Ended or Canceled stays visible for that one frame, then disappears.
/// A touch cannot begin and end in the same frame: an up that arrives in the frame of its
/// down is held for the next frame, so the began phase is never lost.

#include <vector>

#include "platform/core/Types.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};  ///< screen pixels from the bottom-left corner
    TouchPhase phase = TouchPhase::Began;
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
    /// True in the frame in which the key went down.
    bool getKeyDown(Key key) const;
    /// Position of the pointer the UI considers current: touch 0 if any, else the last one seen.
    Vec2 pointerPosition() const { return pointer_; }
    bool hasPointer() const { return hasPointer_; }

private:
    using Kind = InputEvent::Kind;
    using Event = InputEvent;
    Touch* find(int fingerId);

    std::vector<Event> pending_;
    std::vector<Event> deferred_;
    std::vector<Event> scratch_;
    std::vector<Touch> touches_;
    std::vector<Key> keysDown_;
    Vec2 pointer_{0.0f};
    bool hasPointer_ = false;
    InputObserver* observer_ = nullptr;
};

}  // namespace engine
