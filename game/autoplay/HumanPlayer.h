#pragma once
/// A built-in player that plays like a person, to tell how hard the game is for one. It has one
/// pair of eyes: it watches one ball at a time and needs time to look across to the other. What
/// it sees coming on the track ahead it taps at the moment it aims for, with the spread of
/// people's taps to a beat; what it sees too late it answers after a visual reaction time. A
/// tap settled for one ball goes in while the eyes are on the other. It plays only through
/// injected touches, like AutoPlayer.

#include <array>
#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "game/autoplay/Fingers.h"
#include "game/autoplay/TrackView.h"
#include "platform/app/GameHooks.h"
#include "platform/time/Random.h"

namespace engine {
class SceneObject;
}

namespace game {

/// How one kind of player sees and taps, and the mistakes it makes. Times in seconds.
struct HumanProfile {
    const char* name;
    double reactionMean;   ///< from seeing a need to the finger's touch
    double reactionSd;     ///< reaction times vary from one response to the next
    double tapSpread;      ///< SD of an anticipated tap around the moment aimed for
    double crowdedSpread;  ///< the same when the other hand taps close by in time
    double switchTime;     ///< to move the eyes to the other ball and take it in
    /// Anticipated taps come this much before the moment aimed for until the player has
    /// learnt where its hops come down (the negative mean asynchrony of tapping to a beat:
    /// 20-80 ms for people without musical training, 10-30 ms with it; Repp 2005, "Sensorimotor
    /// synchronization: a review of the tapping literature", Psychon. Bull. Rev. 12(6)).
    double earlyBias;
    /// Reacted taps that go to the wrong half: choice-reaction error rates of 2-5 % under time
    /// pressure, fewer with practice (Lu & Proctor 1995, "The influence of irrelevant location
    /// information on performance", Psychon. Bull. Rev. 2(2)).
    double wrongSide;
    /// Taps followed by a second touch of the same finger 80-200 ms later. No published
    /// figure we know of: an assumption (the game ignores it while the ball is in the air).
    double doubleTap;
    /// Hops already behind the player when it starts: what it knows of the hop window (see
    /// `misjudged`).
    double experience;
    /// Chance that it tries the control on the runway, as the how-to-play card invites (an
    /// assumption, not a figure).
    double runwayTry;
};

namespace human_profiles {

/// A first run ever: slower and looser than a novice, does not yet know when a hop must go
/// in (it learns from every hop and most from a fall), tries the control on the runway.
inline constexpr HumanProfile FIRST_TIME{"first-time", 0.320, 0.060, 0.070, 0.095, 0.280,
                                         0.050,        0.05,  0.05,  0.0,   0.8};
/// New to the game: a slow, deliberate response, loose timing and a slow glance across; a
/// few runs behind it.
inline constexpr HumanProfile NOVICE{"novice", 0.300, 0.050, 0.060, 0.085, 0.250,
                                     0.050,    0.04,  0.03,  30.0,  0.2};
/// A typical player: simple visual reactions of 200–250 ms, taps to a beat spread by about
/// 40 ms, half as much again when both hands act close together; a glance across the screen
/// (the eyes' start-up latency and the move) of about 180 ms.
inline constexpr HumanProfile HUMAN{"human", 0.230, 0.035, 0.040, 0.060, 0.180,
                                    0.040,   0.03,  0.02,  300.0, 0.0};
/// Practised: quick reactions and a tight, well-trained rhythm.
inline constexpr HumanProfile SKILLED{"skilled", 0.195, 0.025, 0.025,  0.035, 0.130,
                                      0.020,     0.02,  0.01,  3000.0, 0.0};

/// Rested adults lapse (no response within 500 ms) about twice in a 10-minute vigilance test
/// (Basner & Dinges 2011, "Maximizing sensitivity of the psychomotor vigilance test", Sleep
/// 34(5)): one lapse every five minutes of play on average, whatever the level.
inline constexpr double LAPSES_PER_SECOND = 2.0 / 600.0;
/// A lapse holds the eyes and hands this long (a lapsed response comes 500 ms or more after
/// the stimulus, against about 250 ms).
inline constexpr double LAPSE_MIN = 0.3, LAPSE_MAX = 0.8;
/// From the finger's touch to the game seeing it on a phone: touch screens answer in 50-200
/// ms (Ng et al. 2012, "Designing for low-latency direct-touch input", UIST); here the part
/// before the game reads the touch. A player learns to tap ahead of it with the hop window.
inline constexpr double TOUCH_LATENCY = 0.060;
/// What is still misjudged of the hop window after n hops falls as a power of practice,
/// (1 + n)^-0.5 (the power law of practice, exponents 0.2-0.6; Newell & Rosenbloom 1981,
/// "Mechanisms of skill acquisition and the law of practice").
inline constexpr double LEARNING_EXPONENT = 0.5;
/// A fall teaches as much as this many hops.
inline constexpr double FALL_LESSON = 5.0;

}  // namespace human_profiles

/// How much of the hop window a player with `experience` hops still misjudges: 1 knows
/// nothing (it aims for the end of the bar it sees), 0 knows it all.
double misjudged(double experience);

/// The profile named `name` ("first-time", "novice", "human", "skilled"), or null.
const HumanProfile* findHumanProfile(std::string_view name);

/// One tap to time, in unscaled seconds.
struct TapNeed {
    double now = 0.0;
    double early = 0.0;         ///< first moment a tap lands the hop on the next cube
    double late = 0.0;          ///< the ball rolls off what carries it
    double seenAt = 0.0;        ///< when the eyes took the situation in
    double otherHandAt = -1.0;  ///< the other hand's nearest tap, < 0 when none
    double misjudged = 0.0;     ///< what is not yet known of the window (see `misjudged`)
};

struct TapTiming {
    double aimedAt = 0.0;  ///< the moment the player means to tap
    double tapAt = 0.0;    ///< when the finger actually comes down (never before `now`)
    bool reacted = false;  ///< seen too late to anticipate: a reaction time after `seenAt`
    bool crowded = false;  ///< the other hand taps close by
};

/// When a player of `profile` taps for `need`; draws its noise from `random`.
TapTiming timeTap(const HumanProfile& profile, const TapNeed& need, engine::Random& random);

/// How a player's taps actually went in a run, measured at the frames they went in: the
/// figures its profile promises, as play produced them.
class TapRecord {
public:
    /// Running mean and spread (Welford), in seconds.
    struct Moments {
        int count = 0;
        double mean = 0.0;
        double m2 = 0.0;
        void add(double x);
        double sd() const;
    };

    void glance() { ++glances_; }
    /// A tap that went in at `firedAt` for a need timed as `timing`; `blind` when the eyes were
    /// on the other ball as it was settled, `seenAt` when they took the need in.
    void tap(const TapTiming& timing, double seenAt, double firedAt, bool blind);

    int taps() const { return taps_; }
    int glances() const { return glances_; }
    int blind() const { return blind_; }
    const Moments& reaction() const { return reaction_; }  ///< reacted taps: fired − seen
    const Moments& alone() const { return alone_; }        ///< anticipated: fired − aimed
    const Moments& crowded() const { return crowded_; }    ///< the same, the other hand close by

    /// The figures in milliseconds, for a run's report line.
    void write(nlohmann::ordered_json& out) const;

private:
    int taps_ = 0, glances_ = 0, blind_ = 0;
    Moments reaction_, alone_, crowded_;
};

class HumanPlayer final : public engine::InputAgent {
public:
    HumanPlayer(const HumanProfile& profile, uint32_t seed);

    void beforeFrame(engine::Engine& engine) override;
    void report(nlohmann::ordered_json& line) const override;

    const TapRecord& record() const { return record_; }

    /// Which ball the eyes are on (0 left, 1 right), and whether they have arrived there.
    int gazeSide() const { return gazeSide_; }
    bool gazeSettled(double now) const { return now >= gazeSettlesAt_; }

private:
    struct Hand {
        double tapAt = -1.0;     ///< unscaled time the settled tap reaches the game; < 0: none
        double aimedAt = -1.0;   ///< the moment that tap aims for
        double firedAt = -1.0;   ///< when the last tap went in
        double dueAt = 0.0;      ///< when this ball wants the eyes next
        TapTiming timing;        ///< how the settled tap was timed
        double seenAt = 0.0;     ///< when the eyes took its need in
        bool blind = false;      ///< settled while the eyes were needed on the other ball
        bool wrongSide = false;  ///< the finger will go to the other half
        double extraAt = -1.0;   ///< a second touch of the last tap's finger; < 0 when none
    };
    /// The window of a good tap for the ball's next hop, when there is one to see.
    bool nextHop(const engine::SceneObject& ball, int side, double now, TapNeed& need) const;
    /// Settles the moment of a tap for `side`'s next hop.
    void commit(int side, TapNeed need, bool blind);
    /// The eyes rest on a ball: settle what is due there, then look where they are needed next.
    void look(engine::Engine& engine, double now);
    /// What happens between runs and as one starts: a fall's lesson, the try on the runway.
    void runStarts(double now);
    double uniform(double lo, double hi);

    const HumanProfile& profile_;
    engine::Random random_;
    autoplay::Fingers fingers_;
    autoplay::TrackView track_;
    std::array<Hand, 2> hands_{};
    int gazeSide_ = 0;
    double gazeSettlesAt_ = 0.0;
    TapRecord record_;
    double experience_;  ///< hops behind the player, falls counting more
    bool wasPlaying_ = false;
    double lapseUntil_ = -1.0;   ///< eyes and hands are away until then
    double nextLapseAt_ = -1.0;  ///< < 0 until the first run starts
    double tryAt_ = -1.0;        ///< the runway try, < 0 when none
    int trySide_ = 0;
};

}  // namespace game
