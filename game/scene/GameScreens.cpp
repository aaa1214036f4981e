/*
 * Builds the flat screens as layers of one scene: for each, a builder makes the layer, adds its
 * script, places images, texts and buttons, and stores the layer in SceneRefs. Button presses
 * reach the scripts through small listeners, and the scripts reach what they change through
 * pointers set here. buildScreens runs the builders and then adds the links that need more than
 * one finished layer, such as the controller, the toast and the press feedback. The controller and
 * the balls must already be in the refs. The second argument of each layer is its place in the
 * stack, from 10 for the HUD to 90 for the toast.
 */
#include "game/scene/GameScreens.h"

#include <string>
#include <vector>

#include "game/flow/GamePlayScript.h"
#include "game/persistence/Constants.h"
#include "game/scene/ScreenBuilder.h"
#include "game/services/NativeCallDemo.h"
#include "game/ui/ButtonsAnimManager.h"
#include "game/ui/GameOverScript.h"
#include "game/ui/GamePauseScript.h"
#include "game/ui/HomeScript.h"
#include "game/ui/HopCue.h"
#include "game/ui/How2PlayScript.h"
#include "game/ui/LeaderboardLayer.h"
#include "game/ui/ScaleAnimation.h"
#include "game/ui/Toast.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UI.h"

namespace game::scene {

namespace {

// Builds the score, the bonus count, the pause button and the hop cue. GamePlayScript gets its
// display pointers here; its links to the balls, the track and the controller are set later by
// buildGameScene.
void buildHud(Builder& b, SceneRefs& refs) {
    SceneObject& hud = b.layer("GamePlayLayer", 10, true);
    auto& play = hud.add<GamePlayScript>();

    // Anchored to the top centre: the first pair is a fraction of the parent, the second an offset
    // in units and the third the size. A negative y offset moves down from the top edge.
    Button& score =
        b.plainButton(hud, "ScoreButton", RectTransform::at({0.5f, 1.0f}, {0, -170}, {320, 180}));
    b.text(score.object(), "ScoreText", RectTransform::fill(), "0", 150);
    play.scoreBtn = &score;

    // An invisible image used as a container, so that the icon and the number move together with
    // one anchor in the top right corner.
    SceneObject& bonus =
        b.image(hud, "BonusPanel", RectTransform::at({1, 1}, {-150, -110}, {240, 96}), nullptr,
                {0, 0, 0, 0})
            .object();
    b.image(bonus, "BonusIcon", RectTransform::at({0, 0.5f}, {40, 0}, {80, 80}), "UI/icon_bonus",
            GOLD);
    // The icon covers 0 to 80 from the panel's left edge and this box 80 to 220 (150 less and plus
    // 70). With left alignment the number starts beside the icon and grows away from it.
    Text& bonusText = b.text(bonus, "BonusScoreText",
                             RectTransform::at({0, 0.5f}, {150, 0}, {140, 90}), "0", 64, GOLD);
    bonusText.align = engine::TextAlign::Left;
    play.bonusScoreTxt = &bonusText;

    Button& pause = b.button(hud, "PauseButton", {0, 1}, {110, -110}, 140, "UI/icon_pause");
    // The lambda captures the component itself, not the local name, so it stays valid after this
    // function returns, for as long as the layer keeps its script. The other listeners in these
    // builders rely on the same rule.
    pause.addListener([&play] { play.PauseBtnOnclick(); });
    // The script gets the button's object here, while for the score above it gets the Button
    // component.
    play.pauseBtn = &pause.object();

    // The first plays' hop cue, low on each half, under the balls, where a thumb taps.
    auto& cue = hud.add<HopCue>();
    // Copies the ball pointers as they are now; if the balls were made after the screens, the cue
    // would hold nulls.
    cue.balls = {refs.ballLeft, refs.ballRight};
    // Side 0 is the left half and side 1 the right. The same index picks the entry in cue.sides,
    // and the anchors 0.25 and 0.75 are the middles of the two halves.
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        // Not a hit target: the taps it asks for must reach the half below it.
        SceneObject& root =
            b.image(hud, left ? "HopCueLeft" : "HopCueRight",
                    RectTransform::at({left ? 0.25f : 0.75f, 0.13f}, {0, 0}, {220, 220}), nullptr,
                    {0, 0, 0, 0})
                .object();
        // A reference, so the assignments below fill the cue's own entry and not a copy.
        HopCue::Side& s = cue.sides[static_cast<size_t>(side)];
        s.root = &root;
        s.disc = &b.image(root, left ? "HopCueLeftDisc" : "HopCueRightDisc", RectTransform::fill(),
                          "UI/button", left ? MAGENTA : CYAN);
        // The disc fills its 220 unit root, and half of that as corner radius makes it a full
        // circle.
        s.disc->cornerRadius = 110;
        s.label = &b.text(root, left ? "HopCueLeftText" : "HopCueRightText", RectTransform::fill(),
                          "", 72);
        // Both cues start hidden. HopCue sits on the HUD layer and not on these roots, so hiding
        // them does not switch it off.
        root.setActive(false);
    }
    refs.gamePlay = &hud;
}

// Builds the title, the play button, the row of services, the two sound switches and the daily
// entry, and hands the script the parts it has to update.
void buildHome(Builder& b, SceneRefs& refs) {
    SceneObject& home = b.layer("HomeLayer", 20, true);
    auto& script = home.add<HomeScript>();
    b.text(home, "TitleText", Builder::line(0.74f, 200), Constants::GAME_TITLE, 170, CYAN);
    b.text(home, "TaglineText", Builder::line(0.675f, 70), "TAP LEFT  \xC2\xB7  TAP RIGHT", 50,
           MAGENTA);
    Button& play =
        b.button(home, "PlayButton", {0.5f, 0.45f}, {0, 0}, 400, "UI/icon_play", BUTTON_HOT);
    play.addListener([&script] { script.PlayBtnOnclick(); });
    // The row under Play: the shop (the 3D ball-kit chooser), the leaderboard and the rating.
    Button& cart = b.button(home, "HomeCartButton", {0.5f, 0.3f}, {-230, 0}, 170, "UI/icon_cart");
    // The three buttons of this row are 170 wide and 230 apart, which leaves 60 units between
    // neighbours.
    cart.addListener([&script] { script.CartBtnOnclick(); });
    Button& rank = b.button(home, "RankButton", {0.5f, 0.3f}, {0, 0}, 170, "UI/icon_rank");
    rank.addListener([&script] { script.RankBtnOnclick(); });
    Button& rate = b.button(home, "RateButton", {0.5f, 0.3f}, {230, 0}, 170, "UI/icon_rate");
    rate.addListener([&script] { script.RateBtnOnclick(); });

    Button& effects = b.button(home, "SoundEffectButton", {0.5f, 0.2f}, {-130, 0}, 180, nullptr);
    // Both pictures lie on the same spot in the button and both are created here, so one has to be
    // hidden for the switch to read properly. The music button is built the same way, with the
    // same child names.
    b.image(effects.object(), "On", Builder::centred(100), "UI/icon_sound_on");
    b.image(effects.object(), "Off", Builder::centred(100), "UI/icon_sound_off", SOFT);
    effects.addListener([&script] { script.SoundEffectBtnOnclick(); });
    Button& music = b.button(home, "SoundBackgroundButton", {0.5f, 0.2f}, {130, 0}, 180, nullptr);
    b.image(music.object(), "On", Builder::centred(100), "UI/icon_music_on");
    b.image(music.object(), "Off", Builder::centred(100), "UI/icon_music_off", SOFT);
    music.addListener([&script] { script.SoundBackgroundBtnOnclick(); });
    // The script gets the buttons, not their pictures; the On and Off images are children of these
    // objects.
    script.soundEffectBtn = &effects;
    script.soundBackgroundBtn = &music;

    // The Daily entry at the foot of the screen: a pill with its name and the day's best.
    Button& daily =
        b.plainButton(home, "DailyButton", RectTransform::at({0.5f, 0.102f}, {0, 0}, {600, 140}));
    // The plain button gets its background as a child image. The radius 70 is half the height of
    // 140, which rounds the ends into a pill.
    b.image(daily.object(), "DailyButtonBackground", RectTransform::fill(), "UI/button", BUTTON)
        .cornerRadius = 70;
    b.text(daily.object(), "DailyText", RectTransform::at({0.5f, 0.5f}, {0, 22}, {560, 66}),
           "DAILY RUN", 52, CYAN);
    // The wording here is a starting value; the script keeps the pointer so that it can replace it
    // with the day's best.
    script.dailyBestTxt =
        &b.text(daily.object(), "DailyBestText",
                RectTransform::at({0.5f, 0.5f}, {0, -32}, {560, 48}), "NEW TRACK TODAY", 36, GOLD);
    daily.addListener([&script] { script.DailyBtnOnclick(); });
    refs.home = &home;
}

// Builds the help panel with its picture, its lines of text and two ways out, home or play.
// HomeScript gets a pointer to this layer later, in buildScreens.
void buildHow2Play(Builder& b, SceneRefs& refs) {
    SceneObject& layer = b.layer("How2PlayLayer", 30, false);
    auto& script = layer.add<How2PlayScript>();
    b.image(layer, "How2PlayPanel", RectTransform::at({0.5f, 0.5f}, {0, 0}, {940, 1500}),
            "UI/panel", {0.1f, 0.07f, 0.24f, 0.96f})
        .cornerRadius = 60;
    b.text(layer, "How2PlayTitle", Builder::line(0.8f, 120), "HOW TO PLAY", 96, CYAN);
    b.image(layer, "How2PlayPicture", RectTransform::at({0.5f, 0.6f}, {0, 0}, {620, 520}),
            "UI/how2play");
    // 38 keeps the longest line inside the panel, with room on either side.
    b.text(layer, "How2PlayLine1", Builder::line(0.44f, 60),
           "Tap the LEFT half: the left ball hops.", 38);
    b.text(layer, "How2PlayLine2", Builder::line(0.405f, 60),
           "Tap the RIGHT half: the right ball hops.", 38);
    b.text(layer, "How2PlayLine3", Builder::line(0.37f, 60), "Hop BEFORE your bar ends.", 38,
           MAGENTA);
    b.text(layer, "How2PlayLine4", Builder::line(0.335f, 60), "Two fingers hop both balls.", 38,
           MAGENTA);
    // The one line the script can reach, given as its object rather than its Text; the other lines
    // are fixed and no pointer to them is kept.
    script.keysLine = &b.text(layer, "How2PlayKeys", Builder::line(0.3f, 60),
                              "Keys: F or Left, J or Right; P pauses.", 34, SOFT)
                           .object();
    Button& home =
        b.button(layer, "How2PlayHomeButton", {0.5f, 0.2f}, {-150, 0}, 200, "UI/icon_home");
    home.addListener([&script] { script.HomeBtnClick(); });
    Button& play = b.button(layer, "How2PlayPlayButton", {0.5f, 0.2f}, {150, 0}, 240,
                            "UI/icon_play", BUTTON_HOT);
    play.addListener([&script] { script.PlayBtnClick(); });
    refs.how2Play = &layer;
}

// Builds the pause screen at 30, over the HUD at 10. PauseKey later fetches the GamePauseScript
// from this layer, so the script must stay on the layer object itself.
void buildPause(Builder& b, SceneRefs& refs) {
    SceneObject& layer = b.layer("PauseLayer", 30, false);
    auto& script = layer.add<GamePauseScript>();
    b.text(layer, "PausedText", Builder::line(0.64f, 170), "PAUSED", 140, CYAN);
    Button& resume =
        b.button(layer, "ResumeButton", {0.5f, 0.46f}, {0, 0}, 320, "UI/icon_play", BUTTON_HOT);
    resume.addListener([&script] { script.PlayBtnOnclick(); });
    Button& home = b.button(layer, "PauseHomeButton", {0.5f, 0.3f}, {0, 0}, 200, "UI/icon_home");
    home.addListener([&script] { script.HomeBtnOnclick(); });
    refs.pause = &layer;
}

// Builds the result screen at 25, over the HUD and the home screen but under the pause and help
// layers. The numbers shown here are starting values, which the script replaces through its
// pointers.
void buildGameOver(Builder& b, SceneRefs& refs) {
    SceneObject& layer = b.layer("GameOverLayer", 25, true);
    auto& script = layer.add<GameOverScript>();
    b.text(layer, "GameOverTitle", Builder::line(0.8f, 160), "GAME OVER", 130, MAGENTA);
    b.text(layer, "ScoreLabel", Builder::line(0.7f, 70), "SCORE", 56, SOFT);
    script.scoreTxt = &b.text(layer, "GameOverScoreText", Builder::line(0.635f, 230), "0", 210);
    b.text(layer, "BestLabel", Builder::line(0.535f, 70), "BEST", 56, SOFT);
    script.bestScoreTxt =
        &b.text(layer, "BestScoreText", Builder::line(0.49f, 130), "0", 110, GOLD);
    // Handed over as an Image, so the script can show the badge or not depending on the result.
    script.newBestscoreImg =
        &b.image(layer, "NewBestBadge", RectTransform::at({0.5f, 0.405f}, {0, 0}, {440, 130}),
                 "UI/badge_newbest");
    Button& home =
        b.button(layer, "GameOverHomeButton", {0.5f, 0.26f}, {-150, 0}, 220, "UI/icon_home");
    home.addListener([&script] { script.HomeBtnOnclick(); });
    Button& retry =
        b.button(layer, "RetryButton", {0.5f, 0.26f}, {150, 0}, 260, "UI/icon_retry", BUTTON_HOT);
    retry.addListener([&script] { script.RetryGameBtnOnclick(); });
    // The row under Home and Retry, four slots 230 apart: the shop, the leaderboard, the
    // rating and sharing the score; high enough to leave the foot of the screen to the toast.
    Button& cart =
        b.button(layer, "GameOverCartButton", {0.5f, 0.125f}, {-345, 0}, 160, "UI/icon_cart");
    // The slots at -345, -115, 115 and 345 hold buttons 160 wide, so neighbours are 70 apart and
    // the row ends 425 units either side of the middle.
    cart.addListener([&script] { script.CartBtnOnclick(); });
    Button& rank =
        b.button(layer, "GameOverRankButton", {0.5f, 0.125f}, {-115, 0}, 160, "UI/icon_rank");
    rank.addListener([&script] { script.RankBtnOnclick(); });
    Button& rate =
        b.button(layer, "GameOverRateButton", {0.5f, 0.125f}, {115, 0}, 160, "UI/icon_rate");
    rate.addListener([&script] { script.RateBtnOnclick(); });
    // The script keeps a pointer to this button alone; the others reach it just through their
    // listeners.
    script.rateBtn = &rate;
    Button& share =
        b.button(layer, "GameOverShareButton", {0.5f, 0.125f}, {345, 0}, 160, "UI/icon_share");
    share.addListener([&script] { script.ShareBtnOnclick(); });
    refs.gameOver = &layer;
}

/// In front of every screen, low on it, out of the way of the buttons; it takes no taps.
void buildToast(Builder& b, SceneRefs& refs) {
    // At 90 it is above the chooser too, which sits at CHOOSER_SORT_ORDER, 80.
    SceneObject& layer = b.layer("ToastLayer", 90, true);
    auto& toast = layer.add<Toast>();
    // Anchored to the bottom edge with its centre 78 units up and a height of 100, so it covers 28
    // to 128 units above the edge.
    toast.panel =
        &b.image(layer, "ToastPanel", RectTransform::at({0.5f, 0.0f}, {0, 78}, {960, 100}), nullptr,
                 {0.06f, 0.04f, 0.16f, 0.9f});
    toast.panel->cornerRadius = 50.0f;
    // A child of the panel, so hiding the panel hides the text with it.
    toast.text = &b.text(toast.panel->object(), "ToastText", RectTransform::fill(), "", 46);
    refs.toast = &layer;
}

// Builds the table of scores with its two tabs, ten top rows and three rows around the player. The
// rows are made once and start with empty texts; the script gets pointers to their cells to write
// into.
void buildLeaderboard(Builder& b, SceneRefs& refs) {
    // At 40 it covers the other flat screens, which can stay active behind it, and is itself below
    // the chooser and the toast.
    SceneObject& layer = b.layer("LeaderboardLayer", 40, true);
    auto& script = layer.add<LeaderboardLayer>();
    // A full-screen veil that takes every touch, so nothing behind reacts.
    b.image(layer, "LeaderboardVeil", RectTransform::fill(), nullptr, {0.02f, 0.01f, 0.06f, 0.9f})
        .raycastTarget = true;
    // Made before the texts that lie on it: siblings are drawn in the order they are made, and
    // this panel is opaque, so creating it later would hide them.
    b.image(layer, "LeaderboardPanel", RectTransform::at({0.5f, 0.5f}, {0, 0}, {960, 1640}),
            "UI/panel", {0.1f, 0.07f, 0.24f, 1.0f})
        .cornerRadius = 60;
    b.image(layer, "LeaderboardTrophy", RectTransform::at({0.5f, 0.882f}, {0, 0}, {110, 110}),
            "UI/icon_rank", GOLD);
    b.text(layer, "LeaderboardTitle", Builder::line(0.825f, 100), "LEADERBOARD", 84, CYAN);

    // The score server's two boards, side by side under the title.
    SceneObject& tabs =
        b.image(layer, "LeaderboardTabs", Builder::line(0.763f, 84, 840), nullptr, {0, 0, 0, 0})
            .object();
    // Makes one tab and returns its Button beside the Tab record. The button comes back separately
    // because each tab gets a different listener, and the record holds the parts whose look can
    // change. With the name "Daily" the object is called LeaderboardDailyTab.
    auto tab = [&](const std::string& name, float x, const char* label) {
        Button& button = b.plainButton(tabs, "Leaderboard" + name + "Tab",
                                       RectTransform::at({0.5f, 0.5f}, {x, 0}, {400, 84}));
        LeaderboardLayer::Tab t;
        t.obj = &button.object();
        t.back = &b.image(*t.obj, "Leaderboard" + name + "TabBackground", RectTransform::fill(),
                          "UI/button", BUTTON);
        t.back->cornerRadius = 42;
        t.label = &b.text(*t.obj, "Leaderboard" + name + "TabLabel", RectTransform::fill(), label,
                          38, SOFT);
        return std::pair<Button*, LeaderboardLayer::Tab>(&button, t);
    };
    // Two tabs 400 wide at -210 and 210 leave a gap of 20 and take up 820 of the container's 840
    // units.
    auto [allButton, allTab] = tab("AllTime", -210, "ALL TIME");
    auto [dailyButton, dailyTab] = tab("Daily", 210, "TODAY");
    // The records are copied, but they hold pointers, so the script works on the same objects.
    script.allTimeTab = allTab;
    script.dailyTab = dailyTab;
    allButton->addListener([&script] { script.AllTimeTabOnclick(); });
    dailyButton->addListener([&script] { script.DailyTabOnclick(); });
    // The container lets the script reach both tabs through one object.
    script.tabs = &tabs;
    script.rankTxt =
        &b.text(layer, "LeaderboardRank", Builder::line(0.712f, 56, 880), "", 36, GOLD);

    // Columns, in reference units from the panel's centre line.
    struct Column {
        const char* name;
        float x, width;
        engine::TextAlign align;
    };
    // x is the centre of a column. The date column, for example, runs from 170 to 410 (290 less
    // and plus 120), which stays 30 units inside the 440 that half a row measures.
    const Column cols[] = {{"Rank", -380, 80, engine::TextAlign::Center},
                           {"Player", -165, 310, engine::TextAlign::Left},
                           {"Score", 70, 170, engine::TextAlign::Right},
                           {"Date", 290, 240, engine::TextAlign::Right}};  // clear of the round end
    // Matched to `cols` by index. A new or moved column also needs changes to the loops up to 4,
    // the `texts` array and the cell assignments in `row`.
    const char* heads[] = {"#", "PLAYER", "SCORE", "DATE"};
    SceneObject& header =
        b.image(layer, "LeaderboardHeader", Builder::line(0.668f, 60, 880), nullptr, {0, 0, 0, 0})
            .object();
    for (int c = 0; c < 4; ++c) {
        Text& t = b.text(header, std::string("LeaderboardHead") + cols[c].name,
                         RectTransform::at({0.5f, 0.5f}, {cols[c].x, 0}, {cols[c].width, 60}),
                         heads[c], 32, SOFT);
        t.align = cols[c].align;
    }
    // Rows of 64 units, 68 apart: the top ten, then the three about the player.
    constexpr float kStep = 68.0f / 1920.0f;
    // Makes one row at height `y`, a fraction of the screen, and returns pointers to its parts.
    // `n` ends the object names, so it must differ from row to row: "3" gives LeaderboardRow3 and
    // "Around1" gives LeaderboardRowAround1.
    auto row = [&](const std::string& n, float y) {
        LeaderboardLayer::Row r;
        r.obj =
            &b.image(layer, "LeaderboardRow" + n, Builder::line(y, 64, 880), nullptr, {0, 0, 0, 0})
                 .object();
        // Made before the cells so that it lies behind them. Each row has one, and which of them
        // shows is left to the script.
        r.mark = &b.image(*r.obj, "LeaderboardRowMark" + n, RectTransform::fill(), "UI/button",
                          {0.85f, 0.2f, 0.7f, 0.35f});
        r.mark->cornerRadius = 32;
        Text* texts[4];
        for (int c = 0; c < 4; ++c) {
            // The font size follows the column: 44 for the score, 30 for the date and 38 for the
            // rank and the player. Box and alignment come from `cols`, as in the header, so
            // headings and cells line up.
            texts[c] =
                &b.text(*r.obj, "Leaderboard" + std::string(cols[c].name) + n,
                        RectTransform::at({0.5f, 0.5f}, {cols[c].x, 0}, {cols[c].width, 64}), "",
                        c == 2   ? 44
                        : c == 3 ? 30
                                 : 38,
                        c == 0 ? GOLD : WHITE);
            texts[c]->align = cols[c].align;
        }
        // The order follows `cols`: rank, player, score, date.
        r.rank = texts[0];
        r.player = texts[1];
        r.score = texts[2];
        r.date = texts[3];
        return r;
    };
    // Height of the first row's centre. Row i lies i steps below it, and a step is 68 / 1920 =
    // 0.0354, so the third row (i = 2) is at 0.628 - 0.071 = 0.557.
    constexpr float kTop = 0.628f;
    for (int i = 0; i < LeaderboardLayer::MAX_ROWS; ++i)
        script.rows.push_back(row(std::to_string(i + 1), kTop - kStep * static_cast<float>(i)));
    // One step below the last top row, moved up by 0.004. With ten rows that is 0.628 - 0.354 +
    // 0.004 = 0.278, and the three rows below it are centred at about 0.252, 0.216 and 0.181. On a
    // height of 1920 the last one ends some 26 units above the close button.
    const float gapY = kTop - kStep * static_cast<float>(LeaderboardLayer::MAX_ROWS) + 0.004f;
    script.aroundGap = &b.text(layer, "LeaderboardAroundGap", Builder::line(gapY, 40, 880),
                               "\xE2\x80\xA2  \xE2\x80\xA2  \xE2\x80\xA2", 32, SOFT)
                            .object();
    for (int i = 0; i < LeaderboardLayer::AROUND_ROWS; ++i)
        script.aroundRows.push_back(
            row("Around" + std::to_string(i + 1), gapY - 0.026f - kStep * static_cast<float>(i)));
    // Centred at the height of the sixth row (0.628 - 5 x 0.0354 = 0.451), so a message here lies
    // across the table. It starts empty.
    script.statusTxt =
        &b.text(layer, "LeaderboardStatus", Builder::line(0.45f, 260, 820), "", 44, SOFT);
    Button& close =
        b.button(layer, "LeaderboardCloseButton", {0.5f, 0.117f}, {0, 0}, 130, "UI/icon_close");
    close.addListener([&script] { script.CloseBtnOnclick(); });
    refs.leaderboard = &layer;
}

/// The device demonstration: a toast button, a plug-in button and the label the plug-in one
/// writes. No flow opens it; scripts and tests reach it by activating its layer.
void buildNativeDemo(Builder& b, SceneRefs& refs) {
    // This layer is left out of the wiring loop in buildScreens, so its script is not given the
    // controller or the toast.
    SceneObject& layer = b.layer("NativeCallDemoLayer", 35, false);
    auto& demo = layer.add<NativeCallDemo>();
    demo.testTxt = &b.text(layer, "NativeCallDemoText", Builder::line(0.62f, 90), "", 52, SOFT);
    Button& toast = b.button(layer, "ToastButton", {0.5f, 0.45f}, {-150, 0}, 200, "UI/icon_play");
    toast.addListener([&demo] { demo.ToastBtnClick(); });
    Button& plugin =
        b.button(layer, "ToastByPluginButton", {0.5f, 0.45f}, {150, 0}, 200, "UI/icon_share");
    plugin.addListener([&demo] { demo.ToastByPluginBtnClick(); });
    refs.nativeDemo = &layer;
}

/// Every button of the tree under `obj`, in scene order.
void collectButtons(SceneObject& obj, std::vector<Button*>& out) {
    // Goes depth first, a parent before its children, and looks below buttons as well. Results are
    // added to `out` without clearing it.
    if (auto* button = obj.get<Button>()) out.push_back(button);
    for (SceneObject* child : obj.children()) collectButtons(*child, out);
}

/// The press feedback: every button of the home, game-over and pause screens grows while
/// pressed. Buttons added to those screens later in this file join by themselves.
void buildButtonFeedback(engine::Engine& e, SceneRefs& refs) {
    // The manager keeps plain pointers to the buttons, and ScaleAnimation has to share its object.
    // Buttons of the HUD, the help layer, the leaderboard and the toast are not collected, so they
    // do not take part.
    SceneObject& obj = e.scene().create("ButtonsAnim");
    auto& manager = obj.add<ButtonsAnimManager>();
    obj.add<ScaleAnimation>();
    collectButtons(*refs.home, manager.btnsHomeScreen);
    collectButtons(*refs.gameOver, manager.btnsGameOverScreen);
    collectButtons(*refs.pause, manager.btnsGamePauseScreen);
    refs.buttonsAnim = &obj;
}

}  // namespace

// Needs refs.controller, refs.ballLeft and refs.ballRight, and sets the layers and buttonsAnim in
// `refs`. It should run once per scene, since each call would create the layers again.
void buildScreens(engine::Engine& e, SceneRefs& refs) {
    Builder b(e);
    buildHud(b, refs);
    buildHome(b, refs);
    buildHow2Play(b, refs);
    buildPause(b, refs);
    buildGameOver(b, refs);
    buildToast(b, refs);
    buildLeaderboard(b, refs);
    buildNativeDemo(b, refs);
    // One loop serves the four layers although their scripts differ: get() gives null for a script
    // a layer does not have, so just the matching line takes effect.
    for (SceneObject* layer : {refs.home, refs.how2Play, refs.pause, refs.gameOver}) {
        if (auto* h = layer->get<HomeScript>()) h->gameControllerObj = refs.controller;
        if (auto* h = layer->get<How2PlayScript>()) h->gameControllerObj = refs.controller;
        if (auto* p = layer->get<GamePauseScript>()) p->gameControllerObj = refs.controller;
        if (auto* g = layer->get<GameOverScript>()) {
            g->gameControllerObj = refs.controller;
            // Works because buildToast has already run; refs.toast is used without a test.
            g->toast = refs.toast->get<Toast>();
        }
    }
    // Linked here and not in buildHome, because the help layer does not exist yet when the home
    // screen is built.
    refs.home->get<HomeScript>()->how2PlayObj = refs.how2Play;
    // Stays last, because it collects the buttons that exist at this moment; one added to those
    // screens after this call gets no press feedback.
    buildButtonFeedback(e, refs);
}

}  // namespace game::scene
