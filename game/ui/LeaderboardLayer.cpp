#include "game/ui/LeaderboardLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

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

namespace {

// The tabs' looks: the chosen one lit, the other dimmed.
constexpr engine::ColorF TAB_ON{0.85f, 0.2f, 0.7f, 0.95f};
constexpr engine::ColorF TAB_OFF{0.16f, 0.12f, 0.36f, 0.92f};
constexpr engine::ColorF LABEL_ON{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::ColorF LABEL_OFF{0.78f, 0.8f, 0.95f, 1.0f};

}  // namespace

void LeaderboardLayer::HideRows() {
    for (Row& row : rows) row.obj->setActive(false);
    for (Row& row : aroundRows) row.obj->setActive(false);
    if (aroundGap) aroundGap->setActive(false);
}

void LeaderboardLayer::Show() {
    object().setActive(true);
    HideRows();
    statusTxt->object().setActive(true);
    statusTxt->setText("Loading\xE2\x80\xA6");
    auto& games = object().scene().service<engine::GamesServices>();
    const bool online = games.hasScoreServer();
    if (tabs) tabs->setActive(online);
    if (rankTxt) rankTxt->object().setActive(false);
    if (online) return ShowBoard(board_);
    const uint64_t opening = ++opening_;
    object().scene().service<engine::GamesServices>().loadTopScores(
        Quillon::leaderboard_quillon_leaderboards, MAX_ROWS,
        [this, opening](bool ok, std::vector<engine::LeaderboardEntry> best) {
            if (opening == opening_ && object().activeSelf()) Fill(ok, best);
        });
}

void LeaderboardLayer::AllTimeTabOnclick() {
    ShowBoard(engine::OnlineBoardKind::AllTime);
}

void LeaderboardLayer::DailyTabOnclick() {
    ShowBoard(engine::OnlineBoardKind::Daily);
}

void LeaderboardLayer::ShowBoard(engine::OnlineBoardKind kind) {
    board_ = kind;
    const bool daily = kind == engine::OnlineBoardKind::Daily;
    for (Tab* tab : {&allTimeTab, &dailyTab}) {
        if (!tab->obj) continue;
        const bool on = (tab == &dailyTab) == daily;
        tab->back->color = on ? TAB_ON : TAB_OFF;
        tab->label->color = on ? LABEL_ON : LABEL_OFF;
    }
    HideRows();
    statusTxt->object().setActive(true);
    statusTxt->setText("Loading\xE2\x80\xA6");
    if (rankTxt) rankTxt->object().setActive(false);
    const uint64_t opening = ++opening_;
    object().scene().service<engine::GamesServices>().loadOnlineBoard(
        kind, [this, opening](engine::OnlineBoard board) {
            if (opening == opening_ && object().activeSelf()) FillOnline(board);
        });
}

namespace {

/// A glyph's advance in DejaVu Sans Bold, in ems, rounded up by class: enough to keep a name
/// inside its column without measuring it (the window's font is not the game's to read).
float glyphEms(unsigned char lead) {
    if (lead >= 0x80) return 1.05f;  // accents, scripts, symbols: as wide as the widest
    const char c = static_cast<char>(lead);
    if (c == ' ') return 0.36f;
    if (std::strchr("iljI!.,:;'|", c)) return 0.36f;
    if (std::strchr("ftr()[]", c)) return 0.52f;
    if (std::strchr("mMWw@", c)) return 1.05f;
    if (c >= '0' && c <= '9') return 0.72f;
    if (c >= 'A' && c <= 'Z') return 0.8f;
    return 0.72f;
}

}  // namespace

LeaderboardLayer::FittedName LeaderboardLayer::fitOnlineName(const std::string& name) {
    // The column is 310 units wide; a little is kept clear of a five-digit score.
    return fitText(engine::printable(name, MAX_ONLINE_NAME_BYTES), 298.0f, 40.0f, 26.0f);
}

LeaderboardLayer::FittedName LeaderboardLayer::fitText(const std::string& text, float width,
                                                       float maxSize, float minSize) {
    constexpr float kEllipsisEms = 1.05f;
    // Glyph starts and the width up to each.
    std::vector<size_t> starts;
    std::vector<float> before;
    float ems = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // inside a character
        starts.push_back(i);
        before.push_back(ems);
        ems += glyphEms(c);
    }
    if (ems * minSize <= width)
        return {text, std::min(maxSize, ems > 0.0f ? width / ems : maxSize)};
    // The most glyphs that fit with the ellipsis after them at the smallest size.
    auto widthOf = [&](size_t glyphs) { return glyphs < before.size() ? before[glyphs] : ems; };
    size_t keep = starts.size();
    while (keep > 0 && (widthOf(keep) + kEllipsisEms) * minSize > width) --keep;
    const size_t cut = keep < starts.size() ? starts[keep] : text.size();
    return {text.substr(0, cut) + "\xE2\x80\xA6", minSize};
}

void LeaderboardLayer::FillRow(Row& row, const engine::LeaderboardEntry& e, int64_t rank) {
    row.obj->setActive(true);
    row.rank->setText(std::to_string(rank));
    const FittedName name = fitOnlineName(e.player);
    row.player->setText(name.text);
    row.player->fontSize = name.fontSize;
    row.score->setText(std::to_string(e.score));
    row.date->setText(dateText(e.reportedAt));
    row.mark->object().setActive(e.currentPlayer);
}

void LeaderboardLayer::FillOnline(const engine::OnlineBoard& board) {
    const bool daily = board_ == engine::OnlineBoardKind::Daily;
    if (!board.ok) {
        statusTxt->setText(board.unsent > 0
                               ? "The score server cannot be reached.\nYour runs are kept\nand "
                                 "sent once it can."
                               : "The score server cannot be reached.\nTry again later.");
        return;
    }
    if (rankTxt) {
        rankTxt->object().setActive(true);
        // The panel's width less its margins; a long line (a rank of five digits and runs
        // waiting) gets smaller.
        const FittedName line = fitText(rankText(board, daily), 800.0f, 36.0f, 24.0f);
        rankTxt->setText(line.text);
        rankTxt->fontSize = line.fontSize;
    }
    if (board.top.empty()) {
        statusTxt->setText(daily ? "No runs today yet.\nPlay the daily run to lead it!"
                                 : "No runs yet.\nFinish a run to get on the board!");
        return;
    }
    statusTxt->object().setActive(false);
    bool meInTop = false;
    for (size_t i = 0; i < rows.size() && i < board.top.size(); ++i) {
        FillRow(rows[i], board.top[i], board.top[i].rank);
        meInTop = meInTop || board.top[i].currentPlayer;
    }
    if (meInTop || board.around.empty() || aroundRows.empty()) return;
    // The player's row in the middle slot, its neighbours above and below.
    size_t me = 0;
    while (me < board.around.size() && !board.around[me].currentPlayer) ++me;
    if (me == board.around.size()) return;
    const size_t mid = aroundRows.size() / 2;
    bool any = false;
    for (size_t slot = 0; slot < aroundRows.size(); ++slot) {
        const ptrdiff_t i = static_cast<ptrdiff_t>(me + slot) - static_cast<ptrdiff_t>(mid);
        if (i < 0 || i >= static_cast<ptrdiff_t>(board.around.size())) continue;
        const engine::LeaderboardEntry& e = board.around[static_cast<size_t>(i)];
        if (e.rank <= static_cast<int64_t>(board.top.size())) continue;  // shown above already
        FillRow(aroundRows[slot], e, e.rank);
        any = true;
    }
    if (aroundGap) aroundGap->setActive(any);
}

std::string LeaderboardLayer::rankText(const engine::OnlineBoard& board, bool daily) {
    std::string line;
    if (board.rank > 0)
        line = "Your rank: " + std::to_string(board.rank) + " of " + std::to_string(board.entries);
    else
        line = daily ? "No daily run of yours today" : "No run of yours on the board yet";
    if (board.unsent > 0) line += " \xC2\xB7 " + std::to_string(board.unsent) + " to send";
    return line;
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

std::string LeaderboardLayer::playerText(const std::string& player, bool currentPlayer,
                                         size_t maxBytes) {
    // Names come from the score file, the login or a server: no control bytes reach the screen.
    std::string shown = engine::printable(player, maxBytes);
    if (currentPlayer) shown += "  (you)";
    return shown;
}

float LeaderboardLayer::playerFontSize(const std::string& text) {
    // The column holds about 13 glyphs of the row's size (DejaVu Sans Bold, 40 units); longer
    // texts shrink, never below a readable 28.
    constexpr float kRowSize = 40.0f, kMinSize = 28.0f;
    constexpr size_t kFits = 13;
    size_t glyphs = 0;
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so a two-byte letter such as é is one
    // glyph.
    for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80;
    if (glyphs <= kFits) return kRowSize;
    // An 11-letter name with "  (you)" has 18 glyphs: 40 × 13 / 18 ≈ 28.9. At 19 the result would
    // be 27.4, so 28 is used.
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
