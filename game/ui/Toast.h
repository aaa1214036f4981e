#pragma once
/// A short message that floats over every screen for a moment and fades away, taking no taps:
/// "Score copied to the clipboard" and the like. It counts unscaled time, so it also fades on
/// a paused screen. A new message replaces the one showing. It is also where the desktop device
/// shows the toasts asked of it (Android shows its own).

#include <string>

#include "platform/core/Component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class Toast : public engine::Behaviour {
public:
    engine::Image* panel = nullptr;  ///< authored: the backing, a child of this layer
    engine::Text* text = nullptr;    ///< authored: the message, a child of the panel

    /// Long enough to read a short line twice.
    static constexpr double SHOW_SECONDS = 2.2;
    static constexpr double FADE_SECONDS = 0.3;

    ~Toast() override;
    void awake() override;
    void start() override;
    void update() override;

    void Show(const std::string& message, double seconds = SHOW_SECONDS);
    bool showing() const { return left_ > 0.0; }
    const std::string& message() const;

private:
    void setAlpha(float alpha);
    double left_ = 0.0;
    float panelAlpha_ = 1.0f, textAlpha_ = 1.0f;  ///< as authored, at full show
};

}  // namespace game
