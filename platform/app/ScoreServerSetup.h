#pragma once
/// Puts the score server's client in front of the desktop games client when a server is
/// configured: `--server URL` (kept as the setting in the score file for later launches;
/// `--server off` forgets it), else the kept setting. The player's key lives in the folder of
/// the preference file, the unsent runs in the score file beside the scores.

#include <memory>
#include <optional>
#include <string>

namespace engine {

class GamesServices;
struct Options;

struct ScoreServerPlan {
    const Options* options = nullptr;
    std::string prefsPath;      ///< the preference file; empty: preferences in memory
    std::string scoresPath;     ///< the score file beside it
    bool scoresUsable = false;  ///< the score store opened the score file
};

/// `local` itself when no server is configured, the server's client around it otherwise;
/// null with `error` (one line, no program name) when the server cannot be used as asked.
std::unique_ptr<GamesServices> withScoreServer(std::unique_ptr<GamesServices> local,
                                               const ScoreServerPlan& plan, std::string& error);

}  // namespace engine
