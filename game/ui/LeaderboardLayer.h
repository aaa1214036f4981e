#pragma once
/// The leaderboard screen the game draws for a games client without screens of its own (the
/// desktop one): the best reported scores of the game's leaderboard with their dates, the
/// current player's rows marked, and a close control. It stands in front of the screen it was
/// opened from and takes every touch while shown. Scores are asked for each time it opens and
/// arrive on a later frame; an answer for an earlier opening is dropped.
///
/// With a score server it shows the server's boards instead, on two tabs (all time and
/// today's daily run): the top ten, the player's rank, and, when the player is not among the
/// ten, the rows just above and below the player's own.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/services/Services.h"

namespace engine {
class Image;
class SceneObject;
class Text;
}  // namespace engine

namespace game {

class LeaderboardLayer : public engine::Behaviour {
public:
    /// Rows the screen has room for.
    static constexpr int MAX_ROWS = 10;

    struct Row {
        engine::SceneObject* obj = nullptr;
        engine::Image* mark = nullptr;  ///< the highlight behind the current player's rows
        engine::Text* rank = nullptr;
        engine::Text* player = nullptr;
        engine::Text* score = nullptr;
        engine::Text* date = nullptr;
    };
    std::vector<Row> rows;
    engine::Text* statusTxt = nullptr;

    /// Rows about the player on a score server's board: one above, the player's, one below.
    static constexpr int AROUND_ROWS = 3;
    std::vector<Row> aroundRows;
    engine::SceneObject* aroundGap = nullptr;  ///< the dots between the top ten and them
    struct Tab {
        engine::SceneObject* obj = nullptr;
        engine::Image* back = nullptr;
        engine::Text* label = nullptr;
    };
    Tab allTimeTab, dailyTab;
    engine::SceneObject* tabs = nullptr;  ///< both tabs; shown with a score server only
    engine::Text* rankTxt = nullptr;      ///< the player's standing on the server's board

    void AllTimeTabOnclick();
    void DailyTabOnclick();
    /// The player's standing line: "Your rank: 12 of 40", or why there is none yet.
    static std::string rankText(const engine::OnlineBoard& board, bool daily);

    void start() override;

    /// Shows the screen and asks the games service for the best scores.
    void Show();
    void CloseBtnOnclick();

    /// Shown for a date outside years 1 to 9999.
    static constexpr const char* UNKNOWN_DATE = "unknown";
    /// `YYYY-MM-DD` of a date in seconds since 1970, or UNKNOWN_DATE.
    static std::string dateText(int64_t seconds);

    /// Longest player name a row shows, in bytes; a longer one is cut with an ellipsis.
    static constexpr size_t MAX_NAME_BYTES = 11;
    /// The player cell of a row: the name, cut to fit, and "(you)" for the current player.
    static std::string playerText(const std::string& player, bool currentPlayer,
                                  size_t maxBytes = MAX_NAME_BYTES);
    /// Longest name a score server's row shows, in bytes before it is fitted to the column.
    /// Those rows say "(you)" with their highlight and the rank line, not in the name.
    static constexpr size_t MAX_ONLINE_NAME_BYTES = 64;
    /// A score server's name fitted to the player column: the row's size, smaller for wide
    /// names, and cut with an ellipsis where even the smallest size would not hold it.
    struct FittedName {
        std::string text;
        float fontSize;
    };
    static FittedName fitOnlineName(const std::string& name);
    /// `text` at the largest size up to `maxSize` that keeps it within `width` reference
    /// units, no smaller than `minSize`, cut with an ellipsis where even that is too wide.
    static FittedName fitText(const std::string& text, float width, float maxSize, float minSize);
    /// The player cell's font size for `text`: the row's size, smaller for long texts so
    /// they stay clear of the score column.
    static float playerFontSize(const std::string& text);

private:
    void Fill(bool ok, const std::vector<engine::LeaderboardEntry>& best);
    void ShowBoard(engine::OnlineBoardKind kind);
    void FillOnline(const engine::OnlineBoard& board);
    void FillRow(Row& row, const engine::LeaderboardEntry& e, int64_t rank);
    void HideRows();
    engine::OnlineBoardKind board_ = engine::OnlineBoardKind::AllTime;
    void HideLayer();
    uint64_t opening_ = 0;
};

}  // namespace game
