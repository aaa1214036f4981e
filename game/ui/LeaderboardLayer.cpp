#include "game/ui/LeaderboardLayer.h"

#include <algorithm>
#include <cstdio>

#include "game/services/AchievementsAndLeaderBoadController.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/io/PrintableText.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"

namespace game {

void LeaderboardLayer::start() {
    HideLayer();
}

void LeaderboardLayer::Show() {
    object().setActive(true);
    for (Row& row : rows) row.obj->setActive(false);
    statusTxt->object().setActive(true);
    statusTxt->setText("Loading\xE2\x80\xA6");
    const uint64_t opening = ++opening_;
    object().scene().service<engine::GamesServices>().loadTopScores(
        Quillon::leaderboard_quillon_leaderboards, MAX_ROWS,
        [this, opening](bool ok, std::vector<engine::LeaderboardEntry> best) {
            if (opening == opening_ && object().activeSelf()) Fill(ok, best);
        });
}

void LeaderboardLayer::Fill(bool ok, const std::vector<engine::LeaderboardEntry>& best) {
    if (!ok) {
        // Broken into lines that fit the panel: a text does not wrap by itself.
        statusTxt->setText(
            "Not signed in.\nYour best scores are kept\nand show here once you sign in.");
        return;
    }
    if (best.empty()) {
        statusTxt->setText("No scores yet.\nSet a best score to get on the board!");
        return;
    }
    statusTxt->object().setActive(false);
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        row.obj->setActive(i < best.size());
        if (i >= best.size()) continue;
        const engine::LeaderboardEntry& e = best[i];
        row.rank->setText(std::to_string(i + 1));
        row.player->setText(playerText(e.player, e.currentPlayer));
        row.player->fontSize = playerFontSize(row.player->text());
        row.score->setText(std::to_string(e.score));
        row.date->setText(dateText(e.reportedAt));
        row.mark->object().setActive(e.currentPlayer);
    }
}

void LeaderboardLayer::CloseBtnOnclick() {
    HideLayer();
}

void LeaderboardLayer::HideLayer() {
    object().setActive(false);
}

std::string LeaderboardLayer::playerText(const std::string& player, bool currentPlayer) {
    // Names come from the score file and the login: no control bytes reach the screen.
    std::string shown = engine::printable(player, MAX_NAME_BYTES);
    if (currentPlayer) shown += "  (you)";
    return shown;
}

float LeaderboardLayer::playerFontSize(const std::string& text) {
    // The column holds about 13 glyphs of the row's size (DejaVu Sans Bold, 40 units); longer
    // texts shrink, never below a readable 28.
    constexpr float kRowSize = 40.0f, kMinSize = 28.0f;
    constexpr size_t kFits = 13;
    size_t glyphs = 0;
    for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80;
    if (glyphs <= kFits) return kRowSize;
    return std::max(kMinSize, kRowSize * static_cast<float>(kFits) / static_cast<float>(glyphs));
}

std::string LeaderboardLayer::dateText(int64_t seconds) {
    // Years 1 to 9999, the four-digit years the column holds; a stored date outside them (a
    // damaged row, a clock set to the end of time) is not a date the player could have seen.
    constexpr int64_t kFirst = -62135596800;  // 0001-01-01T00:00:00
    constexpr int64_t kLast = 253402300799;   // 9999-12-31T23:59:59
    if (seconds < kFirst || seconds > kLast) return UNKNOWN_DATE;
    // Civil date of a day count since 1970-01-01 (the days-to-civil algorithm).
    const int64_t z = (seconds >= 0 ? seconds : seconds - 86399) / 86400 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d));
    return buf;
}

}  // namespace game
