/*
 * Drives Audio with a backend that appends a line of text to a list for every call it gets, then
 * compares that list with what Audio itself recorded in musicChanges() and plays(). The two are
 * checked apart because a sound asked for while suspended is recorded but not sent. The list is
 * owned by the test and declared before the Audio, so it outlives the backend, which holds only a
 * reference to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/Audio.h"

namespace engine {
namespace {

/// Records what reached the backend, to tell a recorded change from one that was sent.
class BackendLog final : public AudioBackend {
public:
    explicit BackendLog(std::vector<std::string>& log) : log_(log) {}
    void play(const AudioClip& clip, Vec3, float) override {
        log_.push_back("effect " + clip.path);
    }
    // Volume and fade are left out of the entry, so the tests check them through Audio's own state
    // and record.
    void playMusic(const AudioClip& clip, float, double) override {
        log_.push_back("play " + clip.path);
    }
    void stopMusic(double) override { log_.push_back("stop"); }
    void pauseMusic(bool paused) override { log_.push_back(paused ? "pause" : "resume"); }
    void pauseEffects(bool paused) override {
        log_.push_back(paused ? "effects paused" : "effects resumed");
    }

private:
    std::vector<std::string>& log_;
};

TEST(AudioMusic, EachChangeIsRecordedAndSentOnce) {
    std::vector<std::string> sent;
    Audio audio(std::make_unique<BackendLog>(sent));
    const AudioClip a{"Audio/music", "/a.ogg", 38.4f}, b{"Audio/other", "/b.ogg", 10.0f};

    audio.setMusicPaused(true);  // nothing plays: nothing to pause
    audio.stopMusic(0.5);        // nor to stop
    audio.playMusic(a, 0.35f, 1.5);
    audio.playMusic(a, 0.35f, 1.5);  // already playing: carries on
    audio.setMusicPaused(true);
    audio.setMusicPaused(true);
    EXPECT_TRUE(audio.musicPaused());
    audio.setMusicPaused(false);
    audio.playMusic(b, 0.2f, 0.0);  // another track replaces it
    EXPECT_EQ(audio.musicClip(), "Audio/other");
    EXPECT_FLOAT_EQ(audio.musicVolume(), 0.2f);
    audio.stopMusic(0.12);
    EXPECT_FALSE(audio.musicPlaying());
    EXPECT_FALSE(audio.musicPaused());

    // Nine calls leave five entries: the pause and stop with no music, the second play of the same
    // clip and the second pause add nothing. Replacing a track sends no stop before the new play.
    EXPECT_EQ(sent, (std::vector<std::string>{"play Audio/music", "pause", "resume",
                                              "play Audio/other", "stop"}));
    struct Want {
        const char* action;
        const char* clip;
        double fade;
    };
    const Want want[] = {{"play", "Audio/music", 1.5},
                         {"pause", "Audio/music", 0.0},
                         {"resume", "Audio/music", 0.0},
                         {"play", "Audio/other", 0.0},
                         {"stop", "Audio/other", 0.12}};
    // Fatal on a mismatch, so the loop below cannot index past a shorter record.
    ASSERT_EQ(audio.musicChanges().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(audio.musicChanges()[i].action, want[i].action);
        EXPECT_EQ(audio.musicChanges()[i].clip, want[i].clip);
        EXPECT_DOUBLE_EQ(audio.musicChanges()[i].fade, want[i].fade);
    }
    EXPECT_EQ(audio.plays().size(), 0u) << "music is not an effect";
}

TEST(AudioMusic, StoppingWhilePausedLeavesNothingPaused) {
    Audio audio;
    audio.playMusic({"Audio/music", "/a.ogg", 1.0f}, 0.35f, 1.0);
    audio.setMusicPaused(true);
    audio.stopMusic(0.0);
    // The same clip again counts as a new start because the stop came between. A paused flag that
    // survived the stop would still read true here.
    audio.playMusic({"Audio/music", "/a.ogg", 1.0f}, 0.35f, 1.0);
    EXPECT_FALSE(audio.musicPaused()) << "a new start plays";
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(AudioMusic, NothingSoundsWhileSuspendedAndAGamePauseOutlastsIt) {
    std::vector<std::string> sent;
    Audio audio(std::make_unique<BackendLog>(sent));
    const AudioClip music{"Audio/music", "/a.ogg", 38.4f}, fall{"Audio/fall", "/f.wav", 0.6f};
    audio.playMusic(music, 0.35f, 1.5);
    audio.setSuspended(true);
    audio.playClipAtPoint(fall, {}, 1.0f);  // logged for the dump, but not sounded
    audio.setMusicPaused(true);             // the run paused while in the background
    audio.setSuspended(false);              // back: the music stays paused with the run
    audio.setMusicPaused(false);
    // Suspending sends its own pause for the music, so the pause asked for meanwhile sends nothing
    // more. Coming back resumes only the effects; the music's resume waits for
    // setMusicPaused(false).
    EXPECT_EQ(sent, (std::vector<std::string>{"play Audio/music", "effects paused", "pause",
                                              "effects resumed", "resume"}));
    EXPECT_EQ(audio.plays().size(), 1u);
    // The backend is told "pause", while the record names the cause.
    EXPECT_EQ(audio.musicChanges()[1].action, "suspend");
}

}  // namespace
}  // namespace engine
