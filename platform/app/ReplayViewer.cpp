#include "platform/app/ReplayViewer.h"

#include <algorithm>
#include <cmath>

namespace engine {

ReplayViewer::ReplayViewer(const Replay& replay, uint32_t frames)
    : replay_(replay), frames_(std::min(frames, replay.frameCount())) {}

void ReplayViewer::command(ViewerCommand c) {
    switch (c) {
        case ViewerCommand::TogglePause:
            paused_ = !paused_;
            owed_ = 0.0;  // the time spent paused is not owed
            break;
        case ViewerCommand::Speed1:
            speed_ = 1;
            break;
        case ViewerCommand::Speed2:
            speed_ = 2;
            break;
        case ViewerCommand::Speed4:
            speed_ = 4;
            break;
    }
}

DueFrames ReplayViewer::advance(double wallSeconds) {
    DueFrames due{next_, 0};
    if (paused_ || done()) return due;
    owed_ += std::max(0.0, wallSeconds) * speed_;
    // Bounded, but never below the next frame's step: a long recorded step still runs.
    owed_ = std::min(owed_, std::max(kMaxBehindSeconds * speed_, replay_.frameSeconds(next_)));
    while (next_ < frames_) {
        const double step = replay_.frameSeconds(next_);
        if (step > owed_) break;
        owed_ -= step;
        ++next_;
        ++due.count;
    }
    return due;
}

std::string ReplayViewer::label() const {
    if (done()) return "REPLAY  END";
    std::string text = "REPLAY  " + std::to_string(speed_) + "\u00d7";
    if (paused_) text += "  PAUSED";
    return text;
}

void appendViewerLabel(RenderList& list, const Text& text, int width, int height) {
    // Sized on the shorter side, so it stays small in landscape too.
    const float unit = static_cast<float>(std::min(width, height)) / 540.0f;
    const int px = std::max(10, static_cast<int>(std::lround(17.0f * unit)));
    const float pad = std::round(10.0f * unit), margin = std::round(14.0f * unit);
    // DejaVu Sans Bold's capitals are about 0.72 em wide, its spaces 0.35.
    float em = 0.0f;
    for (char c : text.text()) {
        if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xC0)
            continue;  // a UTF-8 continuation byte
        em += c == ' ' ? 0.35f : 0.72f;
    }
    const float h = std::round(static_cast<float>(px) * 1.9f);
    const float w = std::round(em * static_cast<float>(px) + 2.0f * pad);
    // Bottom centre: the game's buttons and score hold the top corners and centre.
    const Rect pill{std::round((static_cast<float>(width) - w) * 0.5f), margin * 2.0f, w, h};

    DrawLayer layer;
    layer.kind = DrawLayer::Kind::Canvas;
    layer.sortOrder = 1 << 30;
    const auto begin = static_cast<uint32_t>(list.uiItems.size());
    UiItem back;
    back.kind = UiItem::Kind::Image;
    back.rect = pill;
    back.color = ColorF{0.07f, 0.05f, 0.15f, 0.7f};
    back.cornerRadius = h * 0.5f;
    list.uiItems.push_back(back);
    UiItem label;
    label.kind = UiItem::Kind::Text;
    label.rect = Rect{pill.x + pad, pill.y, pill.width - 2.0f * pad, pill.height};
    label.color = ColorF{1.0f, 1.0f, 1.0f, 0.92f};
    label.text = &text;
    label.pixelSize = px;
    list.uiItems.push_back(label);
    layer.ui = {begin, static_cast<uint32_t>(list.uiItems.size())};
    // Empty item spans, at the end of the items.
    const auto end = static_cast<uint32_t>(list.items.size());
    for (auto& span : layer.passes) span = {end, end};
    list.layers.push_back(layer);
}

}  // namespace engine
