/*
 * Guards the two ends of a run: output paths are tested one after another, stopping at the first
 * that is refused, and preferences are flushed a last time with the outcome read from the store.
 */
#include "platform/app/RunGuards.h"

#include <ostream>

#include "platform/app/Options.h"
#include "platform/app/Script.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/PrintableText.h"
#include "platform/prefs/PrefStore.h"

namespace engine {

bool checkOutputTargets(const Options& options, const Script& script, std::string& error) {
    std::string why;
    if (!options.dumpPath.empty() && !checkReplaceableTarget(options.dumpPath, why)) {
        error = "--dump: " + why;
        return false;
    }
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--screenshot", &options.screenshotPath},
        {"--record", &options.recordPath},
        {"--frame-hashes", &options.frameHashesPath},
        {"--frame-fields", &options.frameFieldsPath},
    };
    for (const auto& [option, path] : outputs) {
        // An empty path means the output was not asked for, so it is skipped.
        if (path->empty() || checkReplaceableTarget(*path, why)) continue;
        error = std::string(option) + ": " + why;
        return false;
    }
    for (const ScriptEvent& e : script.events) {
        if (e.verb != ScriptVerb::Dump || checkReplaceableTarget(e.text, why)) continue;
        // Script errors lead with the script's source and line, as no option names the target.
        error = printable(script.source) + ":" + std::to_string(e.line) + ": dump " +
                printable(e.text) + ": " + why;
        return false;
    }
    return true;
}

bool saveBeforeExit(PrefStore& prefs, std::ostream& err) {
    prefs.flush();
    // Must follow the flush, as `saveFailure` is read for its outcome; a store that isn't
    // persistent counts as success.
    if (!prefs.persistent() || prefs.saveFailure().empty()) return true;
    err << "duohop: " << prefs.saveFailureDetail()
        << "; the progress since the last good save is lost\n";
    return false;
}

}  // namespace engine
