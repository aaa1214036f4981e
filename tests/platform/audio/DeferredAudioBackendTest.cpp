// A device that opens late: what the game asked for meanwhile reaches it, in order, once it is
// ready; nothing reaches a device that never opens; the game's thread never waits for it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/DeferredAudioBackend.h"

namespace engine {
namespace {

/// What reached the device, in order.
class DeviceLog final : public AudioBackend {
public:
    explicit DeviceLog(std::vector<std::string>& log) : log_(log) {}
    void play(const AudioClip& clip, Vec3, float volume) override {
        log_.push_back("effect " + clip.path + " " + std::to_string(volume).substr(0, 3));
    }
    void playMusic(const AudioClip& clip, float, double fadeIn) override {
        log_.push_back("music " + clip.path + " fade " + std::to_string(fadeIn).substr(0, 3));
    }
    void stopMusic(double) override { log_.push_back("stop"); }
    void pauseMusic(bool paused) override { log_.push_back(paused ? "pause" : "resume"); }
    void pauseEffects(bool paused) override { log_.push_back(paused ? "hold" : "go on"); }
    void releaseUnused() override { log_.push_back("release"); }

private:
    std::vector<std::string>& log_;
};

/// Holds the opener until the test lets it go: a device still opening.
class Gate {
public:
    void open() {
        const std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

const AudioClip kMusic{"Audio/music", "Audio/music.ogg", 38.4f};
const AudioClip kHop{"Audio/hop", "Audio/hop.wav", 0.2f};
const AudioClip kFall{"Audio/fall", "Audio/fall.wav", 0.5f};

TEST(DeferredAudioBackend, WhatWasAskedWhileOpeningIsHeardInOrderOnceOpen) {
    std::vector<std::string> heard;
    Gate gate;
    std::vector<bool> settled;
    auto backend = std::make_unique<DeferredAudioBackend>(
        [&]() -> std::unique_ptr<AudioBackend> {
            gate.wait();
            return std::make_unique<DeviceLog>(heard);
        },
        [&](bool opened) { settled.push_back(opened); });
    DeferredAudioBackend& deferred = *backend;
    Audio audio(std::move(backend));

    // Before the opening starts (the first frame) and while it is held: the game never waits.
    audio.playMusic(kMusic, 0.35f, 1.5);
    audio.playClipAtPoint(kHop, {}, 0.5f);
    deferred.startOpening();
    audio.setMusicPaused(true);
    audio.setSuspended(true);
    audio.releaseUnused();  // nothing is decoded yet: nothing to free, nothing to keep
    audio.setSuspended(false);
    audio.setMusicPaused(false);
    audio.playClipAtPoint(kFall, {}, 1.0f);
    EXPECT_EQ(deferred.device(), nullptr);
    EXPECT_TRUE(heard.empty());

    gate.open();
    deferred.waitForOpening();
    ASSERT_NE(deferred.device(), nullptr);
    EXPECT_EQ(settled, std::vector<bool>{true});
    EXPECT_EQ(heard, (std::vector<std::string>{"music Audio/music fade 1.5", "effect Audio/hop 0.5",
                                               "pause", "hold", "go on", "resume",
                                               "effect Audio/fall 1.0"}));

    // Open: straight through, low memory included.
    heard.clear();
    audio.playClipAtPoint(kHop, {}, 1.0f);
    audio.releaseUnused();
    audio.stopMusic(0.0);
    EXPECT_EQ(heard, (std::vector<std::string>{"effect Audio/hop 1.0", "release", "stop"}));
}

TEST(DeferredAudioBackend, AFloodWhileOpeningKeepsTheNewestEffectsAndEveryMusicChange) {
    std::vector<std::string> heard;
    DeferredAudioBackend deferred([&] { return std::make_unique<DeviceLog>(heard); });
    deferred.playMusic(kMusic, 0.35f, 0.0);
    const size_t flood = DeferredAudioBackend::kMaxKeptEffects + 10;
    for (size_t i = 0; i < flood; ++i)
        deferred.play(i % 2 ? kHop : kFall, {}, static_cast<float>(i) / static_cast<float>(flood));
    deferred.pauseMusic(true);
    deferred.waitForOpening();  // not started: returns at once
    EXPECT_TRUE(heard.empty());
    deferred.startOpening();
    deferred.waitForOpening();

    ASSERT_EQ(heard.size(), DeferredAudioBackend::kMaxKeptEffects + 2);
    EXPECT_EQ(heard.front(), "music Audio/music fade 0.0");
    EXPECT_EQ(heard.back(), "pause");
    // The first ten effects gave way; the eleventh (a fall, even) leads what is heard.
    EXPECT_EQ(heard[1], "effect Audio/fall " +
                            std::to_string(10.0f / static_cast<float>(flood)).substr(0, 3));
}

TEST(DeferredAudioBackend, NoDeviceDropsWhatWasKeptAndWhatComesLater) {
    std::vector<bool> settled;
    int opened = 0;
    DeferredAudioBackend deferred(
        [&]() -> std::unique_ptr<AudioBackend> {
            ++opened;
            return nullptr;
        },
        [&](bool ok) { settled.push_back(ok); });
    deferred.play(kHop, {}, 1.0f);
    deferred.playMusic(kMusic, 0.35f, 1.5);
    deferred.startOpening();
    deferred.startOpening();  // once only
    deferred.waitForOpening();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(settled, std::vector<bool>{false});
    EXPECT_EQ(deferred.device(), nullptr);
    deferred.play(kFall, {}, 1.0f);  // and after: quietly nothing
    deferred.releaseUnused();
}

TEST(DeferredAudioBackend, GoingAwayWhileOpeningWaitsForTheOpenerAndClosesTheDevice) {
    Gate gate;
    bool closed = false;
    class Closing final : public AudioBackend {
    public:
        explicit Closing(bool& closed) : closed_(closed) {}
        ~Closing() override { closed_ = true; }
        void play(const AudioClip&, Vec3, float) override {}

    private:
        bool& closed_;
    };
    {
        DeferredAudioBackend deferred([&]() -> std::unique_ptr<AudioBackend> {
            gate.wait();
            return std::make_unique<Closing>(closed);
        });
        deferred.play(kHop, {}, 1.0f);
        deferred.startOpening();
        gate.open();  // may finish before or after the destructor begins: either way it waits
    }
    EXPECT_TRUE(closed);
}

TEST(DeferredAudioBackend, NeverStartedOpensNothing) {
    bool asked = false;
    {
        DeferredAudioBackend deferred([&]() -> std::unique_ptr<AudioBackend> {
            asked = true;
            return nullptr;
        });
        deferred.play(kHop, {}, 1.0f);  // a run that ended before its first frame was shown
    }
    EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace engine
