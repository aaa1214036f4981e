#include "game/autoplay/HumanPlayer.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "game/autoplay/TrackView.h"
#include "game/balls/Ball3D.h"
#include "game/model/ApplicationModel.h"
#include "game/ui/HopCue.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Random.h"

namespace game {

using engine::SceneObject;
using namespace autoplay;

namespace {

/// Responses faster than this to something just seen are guesses, not reactions.
constexpr double REACTION_FLOOR = 0.150;
/// Taps of the two hands closer together than this interfere: each hand's timing is pulled
/// towards the other's, so both spread more.
constexpr double CROWDED_GAP = 0.200;
/// Timing a moment further ahead is less exact: the error of a timed interval grows in
/// proportion to its length, by about 5 %.
constexpr double TIMING_WEBER = 0.05;
/// People aim inside a safe window by about two of their own spreads from the edge they fear
/// (here landing short of the next cube).
constexpr double AIM_SPREADS = 2.0;
/// Where a landing is safe as the player sees it: the ball comes down past the next cube's
/// near end. (The physics holds a landing down to about 0.3 units short of it.)
constexpr float LAND_MARGIN = 0.0f;
/// A tap timed without watching its approach is timed at most this far ahead; a need further
/// off waits for another look.
constexpr double MAX_BLIND_LEAD = 0.8;
/// A tap shows as a hop only a frame or two later; the player watches it go.
constexpr double HOP_SHOWS_AFTER = 0.1;

double gaussian(engine::Random& random) {
    // Box-Muller on the seeded stream, so a seed replays the same player.
    const double u1 = 1.0 - static_cast<double>(random.value());  // (0, 1]
    const double u2 = static_cast<double>(random.value());
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

}  // namespace

double misjudged(double experience) {
    return std::pow(1.0 + std::max(0.0, experience), -human_profiles::LEARNING_EXPONENT);
}

const HumanProfile* findHumanProfile(std::string_view name) {
    for (const HumanProfile* p : {&human_profiles::FIRST_TIME, &human_profiles::NOVICE,
                                  &human_profiles::HUMAN, &human_profiles::SKILLED})
        if (name == p->name) return p;
    return nullptr;
}

TapTiming timeTap(const HumanProfile& profile, const TapNeed& need, engine::Random& random) {
    TapTiming t;
    t.crowded = need.otherHandAt >= 0.0 && std::fabs(need.otherHandAt - need.early) < CROWDED_GAP;
    const double base = t.crowded ? profile.crowdedSpread : profile.tapSpread;
    const double lead = std::max(0.0, need.early - need.now);
    const double spread = std::hypot(base, TIMING_WEBER * lead);
    const double known =
        std::min(need.early + AIM_SPREADS * spread, 0.5 * (need.early + need.late));
    // Not knowing the window yet, a player aims towards the end of the bar it sees.
    const double aim = known + need.misjudged * std::max(0.0, need.late - known);

    // Seen coming, a tap lands on its moment with the rhythm's spread; seen too late for that,
    // it follows a reaction time (which varies itself) after the eyes took the need in.
    const double reaction =
        std::max(REACTION_FLOOR, profile.reactionMean + profile.reactionSd * gaussian(random));
    const double reacted = need.seenAt + reaction;
    t.reacted = reacted >= aim;
    t.aimedAt = std::max(aim, reacted);
    t.tapAt = std::max(need.now, t.reacted ? reacted : aim + spread * gaussian(random));
    return t;
}

void TapRecord::Moments::add(double x) {
    ++count;
    const double d = x - mean;
    mean += d / count;
    m2 += d * (x - mean);
}

double TapRecord::Moments::sd() const {
    return count > 1 ? std::sqrt(m2 / (count - 1)) : 0.0;
}

void TapRecord::tap(const TapTiming& timing, double seenAt, double firedAt, bool blind) {
    ++taps_;
    blind_ += blind;
    if (timing.reacted)
        reaction_.add(firedAt - seenAt);
    else
        (timing.crowded ? crowded_ : alone_).add(firedAt - timing.aimedAt);
}

void TapRecord::write(nlohmann::ordered_json& out) const {
    const auto ms = [](double s) { return std::round(s * 10000.0) / 10.0; };
    out["count"] = taps_;
    out["blind"] = blind_;
    out["glances"] = glances_;
    out["reacted"] = reaction_.count;
    out["reactionMs"] = ms(reaction_.mean);
    out["reactionSdMs"] = ms(reaction_.sd());
    out["timed"] = alone_.count;
    out["timingMs"] = ms(alone_.mean);
    out["timingSdMs"] = ms(alone_.sd());
    out["crowded"] = crowded_.count;
    out["crowdedMs"] = ms(crowded_.mean);
    out["crowdedSdMs"] = ms(crowded_.sd());
}

HumanPlayer::HumanPlayer(const HumanProfile& profile, uint32_t seed)
    : profile_(profile), random_(seed * 2654435761u + 17u), experience_(profile.experience) {}

double HumanPlayer::uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(random_.value());
}

void HumanPlayer::report(nlohmann::ordered_json& line) const {
    record_.write(line["taps"]);
}

bool HumanPlayer::nextHop(const SceneObject& ball, int side, double now, TapNeed& need) const {
    // Where the ball is free to hop again: now on its lane, or where the hop in the air ends.
    const engine::Vec3 p = ball.position();
    const float speed = runSpeed(ball);
    if (speed <= 0.0f) return false;
    float lane = laneUnder(side, p);
    double readyAt = now;
    if (std::isnan(lane)) {
        const auto* body = ball.get<engine::Rigidbody>();
        if (!body || body->velocity().x == 0.0f) return false;
        lane = LANES[side][body->velocity().x > 0.0f ? 1 : 0];
        readyAt = now + std::fabs(lane - p.x) / Ball3D::HOP_SIDE_SPEED;
    }
    const float readyZ = p.z + speed * static_cast<float>(readyAt - now);
    const float carriedUntil = track_.supportEnd(lane, readyZ);
    if (carriedUntil < readyZ - reach()) return false;  // nothing carries it: too late
    Span next;
    if (!track_.nextCube(otherLane(side, lane), readyZ + speed * hopAirTime(), next))
        return false;  // the next cube has not settled into sight yet

    // A good tap brings the hop down on the next cube before the ball rolls off its own.
    need.now = now;
    need.early =
        std::max(readyAt, now + (next.begin + LAND_MARGIN - speed * hopAirTime() - p.z) / speed);
    need.late = now + (carriedUntil - p.z) / speed;
    need.seenAt = gazeSettlesAt_;
    return true;
}

void HumanPlayer::commit(int side, TapNeed need, bool blind) {
    using namespace human_profiles;
    Hand& hand = hands_[static_cast<size_t>(side)];
    const Hand& other = hands_[static_cast<size_t>(1 - side)];
    need.otherHandAt = other.tapAt >= 0.0 ? other.aimedAt : other.firedAt;
    // While the first plays' cue shows each hop's moment, the player goes by it.
    const bool cue = HopCue::wanted() && ApplicationModel::score < HopCue::LEARNT_SCORE;
    const double unknown = cue ? 0.0 : misjudged(experience_);
    need.misjudged = unknown;
    const TapTiming t = timeTap(profile_, need, random_);
    // The touch reaches the game a latency after the finger. A timed tap comes early by the
    // player's bias and ahead of the latency, as far as it has learnt both; a reaction cannot.
    double shift = TOUCH_LATENCY;
    if (!t.reacted) shift -= (1.0 - unknown) * TOUCH_LATENCY + unknown * profile_.earlyBias;
    hand.aimedAt = t.aimedAt;
    hand.tapAt = std::max(need.now, t.tapAt + shift);
    hand.wrongSide = t.reacted && random_.value() < profile_.wrongSide;
    hand.timing = t;
    hand.seenAt = need.seenAt;
    hand.blind = blind;
    hand.dueAt = t.tapAt;  // then its next hop wants the eyes
}

void HumanPlayer::look(engine::Engine& e, double now) {
    const int here = gazeSide_, there = 1 - gazeSide_;
    Hand& mine = hands_[static_cast<size_t>(here)];
    const Hand& theirs = hands_[static_cast<size_t>(there)];
    const double leaveBy = theirs.dueAt - profile_.switchTime;

    if (mine.tapAt < 0.0) {
        if (mine.firedAt >= 0.0 && now - mine.firedAt < HOP_SHOWS_AFTER) return;
        SceneObject* ball = e.scene().find(here == 0 ? "BallLeft" : "BallRight");
        TapNeed need;
        if (!ball || !nextHop(*ball, here, now, need)) {
            mine.dueAt = now;  // nothing to settle yet: keep watching unless needed over there
            if (now < leaveBy) return;
        } else {
            // Watching, a tap is settled a reaction time ahead: after that it cannot change.
            const double settleAt = need.early - profile_.reactionMean;
            if (now >= settleAt) {
                commit(here, need, false);
            } else if (now < leaveBy) {
                mine.dueAt = settleAt;
                return;
            } else if (need.early - now <= MAX_BLIND_LEAD) {
                commit(here, need, true);  // needed over there first: time it without watching
            } else {
                mine.dueAt = settleAt - profile_.switchTime;  // come back for it
            }
        }
    }
    if (theirs.dueAt < mine.dueAt) {
        gazeSide_ = there;
        gazeSettlesAt_ = now + profile_.switchTime;
        record_.glance();
    }
}

void HumanPlayer::runStarts(double now) {
    if (nextLapseAt_ < 0.0)
        nextLapseAt_ = now - std::log(1.0 - static_cast<double>(random_.value())) /
                                 human_profiles::LAPSES_PER_SECOND;
    tryAt_ = -1.0;
    if (random_.value() < profile_.runwayTry) {
        // Read the card, pressed Play, tries what the card says once the run moves.
        tryAt_ = now + uniform(0.8, 2.5);
        trySide_ = random_.value() < 0.5 ? 0 : 1;
    }
}

void HumanPlayer::beforeFrame(engine::Engine& e) {
    using namespace human_profiles;
    fingers_.liftPending(e);
    const double now = e.clock().unscaledTime();
    if (!ApplicationModel::isPlayingState()) {
        if (wasPlaying_ && ApplicationModel::isGameOverState()) experience_ += FALL_LESSON;
        wasPlaying_ = false;
        hands_ = {};
        fingers_.startNextRun(e);
        return;
    }
    if (!wasPlaying_) runStarts(now);
    wasPlaying_ = true;

    if (now >= nextLapseAt_) {  // the mind wanders: nothing is seen or done for a moment
        lapseUntil_ = now + uniform(LAPSE_MIN, LAPSE_MAX);
        nextLapseAt_ =
            lapseUntil_ - std::log(1.0 - static_cast<double>(random_.value())) / LAPSES_PER_SECOND;
    }
    if (now < lapseUntil_) return;  // due taps go in when it ends, late

    if (tryAt_ >= 0.0 && now >= tryAt_) {
        fingers_.tap(e, trySide_);
        tryAt_ = -1.0;
    }
    for (int side = 0; side < 2; ++side) {
        Hand& hand = hands_[static_cast<size_t>(side)];
        if (hand.extraAt >= 0.0 && now >= hand.extraAt) {
            fingers_.tap(e, side);
            hand.extraAt = -1.0;
        }
        if (hand.tapAt >= 0.0 && now >= hand.tapAt) {
            fingers_.tap(e, hand.wrongSide ? 1 - side : side);
            hand.tapAt = -1.0;
            hand.firedAt = now;
            experience_ += 1.0;
            if (random_.value() < profile_.doubleTap) hand.extraAt = now + uniform(0.08, 0.2);
            // Measured at the finger, a latency before the game sees it.
            record_.tap(hand.timing, hand.seenAt, now - TOUCH_LATENCY, hand.blind);
        }
    }
    track_.refresh(e.scene());
    if (gazeSettled(now)) look(e, now);  // else the eyes are on their way
}

}  // namespace game
