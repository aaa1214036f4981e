/*
 * Checks the replay byte format and the recorder that fills a Replay during play. The format tests
 * encode a Replay, decode the bytes and compare the whole value, or damage the bytes first and
 * expect a refusal with a one-line reason. The recorder tests connect a ReplayRecorder to an Input
 * as its observer and to a FrameClock. For each frame the events come first, then the clock is
 * advanced, then beginFrame closes the frame; that order decides which frame an event and a step
 * belong to.
 */
#include "platform/app/Replay.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

#include "platform/app/ReplayRecorder.h"
#include "platform/time/FrameClock.h"
#include "support/MallocCounter.h"

namespace engine {
namespace {

/// Every kind of event and frame step the format carries.
Replay sample() {
    Replay r;
    r.gameVersion = "1.2.3";
    // The values are picked to strain the field widths: this hash needs more than 32 bits, the
    // seed does not fit a signed 32-bit integer, and a kit and a preference are negative.
    r.rulesHash = 0x0123456789abcdefull;
    r.seed = 4000000000u;
    r.mode = ReplayMode::Daily;
    r.ballKit = 3;
    r.neonKit = -1;
    r.screenSize = {540.0f, 960.0f};
    r.wallClockStart = 638'000'000'000'000'000;
    r.prefs = {{"duohop.best", 412}, {"duohop.balance", -7}, {"", 0}};
    r.tickSeconds = 0.001;
    // Small steps, a jump that needs an escape, a frame of zero and one of no whole tick.
    r.frameTicks = {17, 16, 17, 17, 250, 0, 17, 0, 1000, 16};
    // Frame 7 has 0 in frameTicks and takes its exact step from here. Frame 5 is also 0 but has no
    // entry, so it is a true zero step.
    r.rawSteps = {{7, 1.0 / 60.0}};
    using K = ReplayEvent::Kind;
    // Events are in frame order, and several may share a frame; the last ones sit on frame 9, the
    // final one of the ten.
    r.events = {
        {0, K::TouchDown, 0, {270.0f, 336.0f}, Key::Back},
        {1, K::TouchDown, 1, {810.5f, 336.25f}, Key::Back},
        {1, K::TouchMove, 1, {811.0f, 340.0f}, Key::Back},
        {2, K::TouchUp, 0, {0.0f, 0.0f}, Key::Back},
        {2, K::TouchCancel, 1, {0.0f, 0.0f}, Key::Back},
        {4, K::TouchDown, 0, {270.0f, 336.0f}, Key::Back},  // a position seen before
        {5, K::Key, 0, {0.0f, 0.0f}, Key::Pause},
        {5, K::Key, 0, {0.0f, 0.0f}, Key::Back},
        {6, K::FocusLost, 0, {0.0f, 0.0f}, Key::Back},
        {9, K::Resize, 0, {960.0f, 540.0f}, Key::Back},
        {9, K::TouchDown, 1000, {-1.0f, 2000.0f}, Key::Back},
    };
    r.runStartFrame = 3;
    r.score = 412;
    return r;
}

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
    const Replay r = sample();
    const ReplayReadResult back = decodeReplay(encodeReplay(r));
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.replay, r);
    EXPECT_EQ(back.replay.frameSeconds(7), 1.0 / 60.0);
    // Frame 4 holds 250 ticks of 0.001 s, a quarter of a second, and must come back as the same
    // double.
    EXPECT_EQ(back.replay.frameSeconds(4), 250 * 0.001);
}

TEST(ReplayFormat, AnEmptyReplayReadsBack) {
    const ReplayReadResult back = decodeReplay(encodeReplay(Replay{}));
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.replay, Replay{});
}

/// The body bytes of `bytes` changed by `edit`, with the header's length and checksum made
/// to fit again: a file damaged inside, not in transit.
std::string reframed(std::string bytes, const std::function<void(std::string&)>& edit) {
    // The header takes 16 bytes, with the body length at offset 8 and the checksum at offset 12.
    // The input must be at least that long, or substr throws.
    std::string body = bytes.substr(16);
    edit(body);
    // Both are taken after the edit, so the decoder gets past its length and checksum tests and
    // has to find the damage in the body itself.
    const uint32_t length = static_cast<uint32_t>(body.size()), crc = crc32(body);
    std::memcpy(bytes.data() + 8, &length, 4);
    std::memcpy(bytes.data() + 12, &crc, 4);
    return bytes.substr(0, 16) + body;
}

TEST(ReplayFormat, DamagedFilesAreRefusedWithOneLine) {
    const std::string good = encodeReplay(sample());
    std::string future = good;
    // The format version starts at offset 4, right after the four magic bytes. The matching row
    // below spells out the number 2, so it has to change when the format version does.
    future[4] = static_cast<char>(kReplayFormatVersion + 1);
    std::string flipped = good;
    // The middle byte lies in the body, so the header still reads well and the checksum is what
    // catches the changed bit.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
    std::string longer = good + "x";
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "not a replay"},
        {"other magic", "PK\x03\x04" + good.substr(4), "not a replay"},
        {"header cut", good.substr(0, 10), "truncated"},
        {"body cut", good.substr(0, good.size() - 3), "truncated"},
        {"bytes after the body", longer, "stray bytes after the body"},
        {"newer format", future, "made by a newer game (replay format 2"},
        {"a bit flipped", flipped, "checksum mismatch"},
        {"oversized", std::string(kMaxReplayBytes + 1, 'D'), "too large"},
        {"an event past the end", reframed(good, [](std::string& b) { b.back() = 0x7f; }),
         "damaged"},
        {"a body of nothing", reframed(good, [](std::string& b) { b.clear(); }),
         "damaged: ends inside the game version"},
        {"bytes after the events", reframed(good, [](std::string& b) { b += "\x01"; }),
         "damaged: stray bytes after the events"},
    };
    for (const auto& c : cases) {
        const ReplayReadResult r = decodeReplay(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        // The row's text may stand anywhere in the message, so rows can give just the part that
        // matters.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.what;
    }
}

TEST(ReplayFormat, EveryCutOfAGoodFileIsRefused) {
    const std::string good = encodeReplay(sample());
    // The loop starts at the empty string and stops one byte short of the full file, which is the
    // one length that must decode.
    for (size_t n = 0; n < good.size(); ++n) {
        const ReplayReadResult r = decodeReplay(good.substr(0, n));
        EXPECT_FALSE(r.ok) << n;
    }
}

TEST(ReplayFormat, ATenMinuteRunAtSixtyHertzIsSmall) {
    // 36,000 frames of jittery live steps and a tap pair every half second on two spots.
    Replay r;
    r.tickSeconds = 0.001;
    // Each group of three frames lasts 16 + 17 + 17 = 50 ms, so 36,000 frames make 600 seconds.
    for (uint32_t k = 0; k < 36000; ++k) r.frameTicks.push_back(k % 3 ? 17 : 16);
    // A tap every 30 frames gives 1,200 taps and 2,400 events. The spots alternate: frame 0 uses x
    // = 810, frame 30 uses x = 270.
    for (uint32_t k = 0; k < 36000; k += 30) {
        const Vec2 p = k % 60 ? Vec2(270.0f, 336.0f) : Vec2(810.0f, 336.0f);
        r.events.push_back({k, ReplayEvent::Kind::TouchDown, 0, p, Key::Back});
        r.events.push_back({k + 1, ReplayEvent::Kind::TouchUp, 0, {0.0f, 0.0f}, Key::Back});
    }
    const std::string bytes = encodeReplay(r);
    // The limit is 32,768 bytes for 36,000 frames, so a steady frame has to cost less than one
    // byte on average.
    EXPECT_LT(bytes.size(), 32u * 1024u);
    EXPECT_EQ(decodeReplay(bytes).replay, r);
}

TEST(ReplayRecorder, RecordsStepsAndEventsAsThePollTookThem) {
    FrameClock clock;
    Input input;
    Replay header;
    header.tickSeconds = 0.001;
    ReplayRecorder recorder(header, clock);
    input.setObserver(&recorder);

    input.touchDown(0, {10.0f, 20.0f});
    input.keyDown(Key::Back);
    clock.advance(0.017);
    input.beginFrame();
    // Focus and size changes are told to the recorder directly, while touches and keys reach it
    // through the input it observes.
    recorder.focusLost();
    input.touchUp(0);
    clock.advance(1.0 / 60.0);  // no whole number of milliseconds: kept exactly
    input.beginFrame();
    recorder.resized({100.0f, 200.0f});
    clock.advance(0.0);
    input.beginFrame();

    const Replay r = recorder.finish(9);
    using K = ReplayEvent::Kind;
    ASSERT_EQ(r.frameCount(), 3u);
    EXPECT_EQ(r.frameSeconds(0), 0.017);
    EXPECT_EQ(r.frameSeconds(1), 1.0 / 60.0);
    EXPECT_EQ(r.frameSeconds(2), 0.0);
    const std::vector<ReplayEvent> expected = {
        {0, K::TouchDown, 0, {10.0f, 20.0f}, Key::Back},
        {0, K::Key, 0, {0.0f, 0.0f}, Key::Back},
        {1, K::FocusLost, 0, {0.0f, 0.0f}, Key::Back},
        {1, K::TouchUp, 0, {0.0f, 0.0f}, Key::Back},
        {2, K::Resize, 0, {100.0f, 200.0f}, Key::Back},
    };
    EXPECT_EQ(r.events, expected);
    EXPECT_EQ(r.score, 9);
}

TEST(ReplayRecorder, AllocatesNothingInAFrame) {
    if (!alloccount::available()) GTEST_SKIP() << "the sanitizers own the allocator";
    FrameClock clock;
    Input input;
    Replay header;
    header.tickSeconds = 0.001;
    ReplayRecorder recorder(header, clock);
    input.setObserver(&recorder);
    // These ten frames stay in the recording, which is why the count at the end is 20,010 and not
    // 20,000.
    for (int k = 0; k < 10; ++k) {  // the input's own buffers settle first
        input.touchDown(0, {1.0f, 2.0f});
        clock.advance(0.016);
        input.beginFrame();
    }
    // Counting starts after construction and the first frames, so memory taken up to here is
    // allowed; from here on one allocation fails the test.
    alloccount::start();
    for (int k = 0; k < 20000; ++k) {
        if (k % 7 == 0) input.touchDown(k % 3, {static_cast<float>(k), 5.0f});
        if (k % 7 == 1) input.touchUp(k % 3);
        // Both steps are whole milliseconds, so this loop covers the tick path and not the exact
        // steps kept for other frame times.
        clock.advance(k % 2 ? 0.016 : 0.017);
        input.beginFrame();
    }
    EXPECT_EQ(alloccount::stop(), 0);
    EXPECT_EQ(recorder.replay().frameCount(), 20010u);
}

}  // namespace
}  // namespace engine
