#include "game/ghost/Ghost.h"

#include <algorithm>
#include <ostream>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/SceneObject.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/PrintableText.h"
#include "platform/io/SafePath.h"
#include "platform/render/RenderList.h"
#include "platform/services/local/RunArchive.h"

namespace game {

namespace {

/// Larger files are not read: two hours of samples take under 2 MB.
constexpr size_t kMaxFileBytes = 4u << 20;
/// Room for a 15-minute run reserved when a run starts: tracking allocates nothing per frame.
constexpr size_t kReservedSamples = 15 * 60 * 30;

/// Puts `count` items at the end of `pass` of `list.layers[layer]`, moving every span after.
void insertItems(engine::RenderList& list, size_t layer, engine::DrawPass pass,
                 const engine::DrawItem* items, uint32_t count) {
    auto& target = list.layers[layer].passes[static_cast<int>(pass)];
    const uint32_t at = target.end;
    list.items.insert(list.items.begin() + at, items, items + count);
    for (size_t l = 0; l < list.layers.size(); ++l) {
        for (auto& span : list.layers[l].passes) {
            if (&span == &target) continue;
            if (span.begin >= at && span.size() > 0) {
                span.begin += count;
                span.end += count;
            } else if (span.begin >= at) {
                span.begin = span.end = span.begin + count;
            }
        }
    }
    target.end += count;
}

}  // namespace

void Ghost::open(const std::string& file, std::optional<bool> show, std::ostream& warn) {
    flush();          // the last launch's best, should a process launch twice
    runs_ = nullptr;  // the last engine's, gone
    file_ = file;
    warn_ = &warn;
    warned_ = false;
    const bool wasShown = kept_.shown;
    if (!file_.empty()) {
        kept_ = {};
        std::string bytes, why;
        bool missing = false;
        if (engine::readRegularFile(file_, kMaxFileBytes, bytes, why, true, &missing)) {
            GhostFile read;
            if (decodeGhostFile(bytes, read, why))
                kept_ = std::move(read);
            else
                warn << "duohop: warning: the ghost file " << engine::printable(file_) << " is "
                     << why << "; the next best run replaces it\n";
        } else if (!missing) {
            warn << "duohop: warning: the ghost file " << engine::printable(file_)
                 << " cannot be read (" << why << "); the next best run replaces it\n";
        }
    } else {
        kept_.shown = wasShown;
    }
    if (show && *show != kept_.shown) {
        kept_.shown = *show;
        save();
    }
}

void Ghost::setBest(GhostTrack track) {
    kept_.best = std::move(track);
    save();
}

void Ghost::flush() {
    if (unsaved_) save();
}

void Ghost::save() {
    unsaved_ = false;
    if (file_.empty()) return;
    std::string why;
    if (engine::writeFileAtomically(file_, encodeGhostFile(kept_), why) || warned_ || !warn_)
        return;
    warned_ = true;
    *warn_ << "duohop: warning: the ghost cannot be kept: " << why << '\n';
}

void Ghost::attach(const engine::SceneObject* left, const engine::SceneObject* right) {
    left_ = left;
    right_ = right;
    inRun_ = false;
}

void Ghost::frame(GameStates state, double gameTime, int score, bool daily) {
    if (!left_ || !right_) return;
    if (daily) {
        inRun_ = false;
        return;
    }
    const GhostSample here{left_->position(), right_->position()};
    if (!inRun_) {
        if (state != GameStates::Playing) return;
        inRun_ = true;
        start_ = gameTime;
        current_ = {};
        current_.samples.reserve(kReservedSamples);
        current_.samples.push_back(here);
        last_ = here;
        runSeconds_ = lastSeconds_ = 0.0;
        return;
    }
    if (state == GameStates::Start) {  // left for the home screen: no run to keep
        inRun_ = false;
        return;
    }
    runSeconds_ = gameTime - start_;
    // The samples due since the last frame, between where the balls were then and now.
    auto& samples = current_.samples;
    while (samples.size() < GhostTrack::kMaxSamples) {
        const double due = static_cast<double>(samples.size()) * GhostTrack::kSampleSeconds;
        if (due > runSeconds_ || runSeconds_ <= lastSeconds_) break;
        const auto f = static_cast<float>((due - lastSeconds_) / (runSeconds_ - lastSeconds_));
        samples.push_back({last_.left + (here.left - last_.left) * f,
                           last_.right + (here.right - last_.right) * f});
    }
    last_ = here;
    lastSeconds_ = runSeconds_;
    if (state == GameStates::GameOver) endRun(score);
}

void Ghost::endRun(int score) {
    inRun_ = false;
    // The earlier run stays on a tie, as the best score does. This run is not in the archive
    // yet (it is kept after the frame), so its best is an earlier run's.
    if (!kept_.best.samples.empty() && score <= kept_.best.score) return;
    if (runs_) {
        const engine::ArchivedRun* best = runs_->best(engine::RunMode::Normal);
        if (best && best->score >= score) return;
    }
    current_.score = score;
    kept_.best = std::move(current_);
    current_ = {};
    unsaved_ = true;
}

bool Ghost::now(GhostSample& out) const {
    if (!kept_.shown || !inRun_) return false;
    if (runs_) {
        const engine::ArchivedRun* best = runs_->best(engine::RunMode::Normal);
        if (best && best->score != kept_.best.score) return false;
    }
    return kept_.best.at(runSeconds_, out);
}

void Ghost::decorate(engine::RenderList& list) {
    GhostSample at;
    if (!now(at)) return;
    size_t world = list.layers.size();
    for (size_t l = 0; l < list.layers.size(); ++l)
        if (list.layers[l].kind == engine::DrawLayer::Kind::World) world = l;
    if (world == list.layers.size()) return;

    engine::DrawItem ghosts[2];
    uint32_t count = 0;
    const engine::SceneObject* balls[2] = {left_, right_};
    const engine::Vec3 where[2] = {at.left, at.right};
    const engine::DrawLayer& layer = list.layers[world];
    for (int side = 0; side < 2; ++side) {
        const engine::DrawItem* ball = nullptr;
        for (auto p : {engine::DrawPass::Opaque, engine::DrawPass::Blended})
            for (const engine::DrawItem* i = list.begin(layer, p); i != list.end(layer, p); ++i)
                if (i->object == balls[side]) ball = i;
        if (!ball)
            continue;  // the player's ball is not drawn (its kit is loading): nor is its ghost
        if (looksOf_[side] != ball->material) {
            looksOf_[side] = ball->material;
            looks_[side] = ball->material ? *ball->material : engine::Material{};
            // Paler than the kit and lit from within, so it reads as a ghost over dark and
            // bright tracks alike.
            engine::ColorF& c = looks_[side].color;
            c = {c.r + (1.0f - c.r) * kPale, c.g + (1.0f - c.g) * kPale, c.b + (1.0f - c.b) * kPale,
                 kAlpha};
            engine::ColorF& glow = looks_[side].emission;
            glow = {std::max(glow.r, c.r * 0.35f), std::max(glow.g, c.g * 0.35f),
                    std::max(glow.b, c.b * 0.35f), glow.a};
        }
        engine::DrawItem& g = ghosts[count++];
        g = *ball;
        g.object = nullptr;
        g.shadow = nullptr;
        g.material = &looks_[side];
        g.place[3] = glm::vec4(where[side], 1.0f);
    }
    if (count) insertItems(list, world, engine::DrawPass::Blended, ghosts, count);
}

}  // namespace game
