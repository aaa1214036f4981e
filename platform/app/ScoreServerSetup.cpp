/*
 * Chooses between the plain local games client and one wrapped in the score server's client. The
 * address comes from the command line, else from the setting kept in the score file, and each way
 * out hands back the local client, the wrapper, or null with a one-line error. The unsent-run
 * queue opens first because the kept setting lives in it.
 */
#include "platform/app/ScoreServerSetup.h"

#include <filesystem>
#include <iostream>

#include "platform/app/Options.h"
#include "platform/io/PrintableText.h"
#include "platform/io/WarnOnce.h"
#include "platform/services/Services.h"
#ifdef DUOHOP_SCORE_SERVER_CLIENT
#include "platform/services/local/SubmissionQueue.h"
#include "platform/services/net/PlayerKey.h"
#include "platform/services/net/ServerGamesServices.h"
#include "platform/services/sqlite/SqliteSubmissionQueue.h"
#endif

namespace engine {

namespace {
// Read only by the score server client, which the browser build has none of.
[[maybe_unused]] constexpr const char* kServerSetting = "server";
}  // namespace

std::unique_ptr<GamesServices> withScoreServer(std::unique_ptr<GamesServices> local,
                                               const ScoreServerPlan& plan, std::string& error) {
    const std::optional<std::string>& asked = plan.options->serverUrl;
#ifndef DUOHOP_SCORE_SERVER_CLIENT
    if (asked && *asked != "off") {
        error = "--server: this build has no score server client";
        return nullptr;
    }
    return local;
#else
    const bool off = asked && *asked == "off";
    // The key is kept beside the preference file, so without that file only an explicit address is
    // an error; "off" or no option falls back to the local client.
    if (plan.prefsPath.empty()) {
        if (asked && !off) {
            error = "--server needs a preference file to keep the player's key in (--prefs PATH)";
            return nullptr;
        }
        return local;
    }
    std::unique_ptr<SubmissionQueue> queue;
    if (plan.scoresUsable) {
        std::string why;
        queue = SqliteSubmissionQueue::open(plan.scoresPath, why);
        // Without the option a failed open stays silent: url is then empty and the local client is
        // returned below.
        if (!queue && (asked || off)) warnOnce("duohop: warning: " + why);
    }
    std::optional<std::string> url = asked;
    if (queue) {
        if (off)
            queue->setSetting(kServerSetting, std::nullopt);
        else if (asked)
            queue->setSetting(kServerSetting, *asked);
        else
            url = queue->setting(kServerSetting);
    }
    if (!url || *url == "off") return local;

    std::string why;
    std::optional<ServerAddress> address = parseServerAddress(*url, why);
    if (!address) {
        error = asked ? why : "the kept score server " + why + " (pass --server off to forget it)";
        return nullptr;
    }
    // A bare file name such as "prefs.db" has an empty parent path, so "." stands in for the
    // current folder.
    const std::string folder = std::filesystem::path(plan.prefsPath).parent_path().string();
    std::optional<PlayerKey> key = PlayerKey::loadOrCreate(folder.empty() ? "." : folder, why);
    if (!key) {
        error = "the score server needs the player's key: " + why;
        return nullptr;
    }
    if (!queue)
        warnOnce(
            "duohop: warning: runs for the score server are kept in memory only: the score "
            "file " +
            printable(plan.scoresPath) + " cannot be used");
    ServerGamesServices::Options options;
    options.local = std::move(local);
    options.server = *address;
    // This may be null, as when the score file is unusable; the warning above covers that case.
    options.queue = std::move(queue);
    return std::make_unique<ServerGamesServices>(std::move(options), std::move(*key));
#endif
}

}  // namespace engine
