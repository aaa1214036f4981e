#include "platform/app/ReplayViewer.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

/// A live recording's steps: whole milliseconds around 60 Hz, a zero step and a long hitch.
Replay live() {
    Replay r;
    r.tickSeconds = 0.001;
    r.frameTicks = {17, 16, 17, 0, 17, 100, 16, 17, 17, 16, 17, 17, 16, 17, 17, 16, 17, 17, 16, 17};
    return r;
}

/// Feeds `wall` seconds per shown frame for `shown` frames; the frames run, in order.
std::vector<uint32_t> watch(ReplayViewer& v, double wall, int shown) {
    std::vector<uint32_t> ran;
    for (int i = 0; i < shown; ++i) {
        const DueFrames due = v.advance(wall);
        EXPECT_EQ(due.first, ran.empty() ? due.first : ran.back() + 1) << "a frame was skipped";
        for (uint32_t k = 0; k < due.count; ++k) ran.push_back(due.first + k);
    }
    return ran;
}

double recordedSeconds(const Replay& r, uint32_t frames) {
    double s = 0.0;
    for (uint32_t k = 0; k < frames; ++k) s += r.frameSeconds(k);
    return s;
}

TEST(ReplayViewer, EachSpeedRunsTheRecordedFramesInOrderAtThatMultipleOfRealTime) {
    const Replay r = live();
    for (const auto& [command, speed] :
         {std::pair{ViewerCommand::Speed1, 1}, std::pair{ViewerCommand::Speed2, 2},
          std::pair{ViewerCommand::Speed4, 4}}) {
        ReplayViewer v(r, r.frameCount());
        v.command(command);
        EXPECT_EQ(v.speed(), speed);
        // A 30 Hz display: 0.04 s of wall time each.
        const double wall = 0.04;
        uint32_t before = 0;
        double shownFor = 0.0;
        while (!v.done() && shownFor < 10.0) {
            const DueFrames due = v.advance(wall);
            shownFor += wall;
            EXPECT_EQ(due.first, before);
            before += due.count;
            // Never ahead of the wall clock, and behind it by less than one frame's step.
            const double played = recordedSeconds(r, before);
            EXPECT_LE(played, shownFor * speed + 1e-9) << speed;
            if (!v.done()) {
                EXPECT_GT(played + r.frameSeconds(before), shownFor * speed) << speed;
            }
        }
        EXPECT_TRUE(v.done());
        EXPECT_EQ(before, r.frameCount());
        EXPECT_EQ(v.label(), "REPLAY  END");
    }
}

TEST(ReplayViewer, APauseRunsNothingAndOwesNothingWhenItEnds) {
    const Replay r = live();
    ReplayViewer v(r, r.frameCount());
    EXPECT_EQ(watch(v, 0.017, 2).size(), 2u);
    v.command(ViewerCommand::TogglePause);
    EXPECT_TRUE(v.paused());
    EXPECT_EQ(v.label(), "REPLAY  1\u00d7  PAUSED");
    const uint32_t at = v.frame();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(v.advance(0.5).count, 0u);
    EXPECT_EQ(v.frame(), at);
    v.command(ViewerCommand::TogglePause);
    // Half a frame after the pause ends nothing is due yet: the paused time was not owed.
    EXPECT_EQ(v.advance(0.008).count, 0u);
    EXPECT_EQ(v.label(), "REPLAY  1\u00d7");
}

TEST(ReplayViewer, AStallIsNotCaughtUpButALongRecordedStepStillRuns) {
    Replay r;
    r.tickSeconds = 1.0 / 60.0;
    r.frameTicks.assign(600, 1);
    ReplayViewer v(r, r.frameCount());
    // Three seconds without a frame shown (a window dragged): a quarter second is run.
    const DueFrames due = v.advance(3.0);
    EXPECT_GE(due.count, 14u);
    EXPECT_LE(due.count, 15u);

    Replay slow;
    slow.tickSeconds = 0.5;  // a headless run of --dt 0.5: every step is past the bound
    slow.frameTicks.assign(4, 1);
    ReplayViewer w(slow, slow.frameCount());
    EXPECT_EQ(w.advance(0.3).count, 0u);
    EXPECT_EQ(w.advance(0.3).count, 1u);
}

TEST(ReplayViewer, StopsAtTheFramesItWasGiven) {
    const Replay r = live();
    ReplayViewer v(r, 5);
    v.command(ViewerCommand::Speed4);
    const std::vector<uint32_t> ran = watch(v, 1.0, 3);
    EXPECT_EQ(ran, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(v.done());
}

TEST(ReplayViewer, TheLabelIsAPillAtTheBottomCentreOverEverything) {
    RenderList list;
    list.layers.resize(2);
    list.uiItems.resize(3);
    Text text;
    text.setText("REPLAY  2\u00d7");
    appendViewerLabel(list, text, 540, 960);
    ASSERT_EQ(list.layers.size(), 3u);
    const DrawLayer& layer = list.layers.back();
    EXPECT_EQ(layer.kind, DrawLayer::Kind::Canvas);
    ASSERT_EQ(layer.ui.size(), 2u);
    const UiItem& pill = list.uiItems[layer.ui.begin];
    const UiItem& label = list.uiItems[layer.ui.begin + 1];
    EXPECT_EQ(pill.kind, UiItem::Kind::Image);
    EXPECT_LT(pill.color.a, 1.0f);
    EXPECT_EQ(label.kind, UiItem::Kind::Text);
    EXPECT_EQ(label.text, &text);
    // Centred, low on the screen, small, and the text inside the pill.
    EXPECT_NEAR(pill.rect.x + pill.rect.width * 0.5f, 270.0f, 1.0f);
    EXPECT_LT(pill.rect.y + pill.rect.height, 960.0f * 0.15f);
    EXPECT_LT(pill.rect.width, 540.0f * 0.5f);
    EXPECT_GE(label.rect.x, pill.rect.x);
    EXPECT_LE(label.rect.x + label.rect.width, pill.rect.x + pill.rect.width);
    for (DrawPass p : {DrawPass::Opaque, DrawPass::Blended, DrawPass::Text})
        EXPECT_EQ(layer.pass(p).size(), 0u);
}

}  // namespace
}  // namespace engine
