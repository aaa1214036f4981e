/*
 * Collects a running engine's state into one JSON object and turns it into text or a file.
 * `stateDump` passes a single object through the clock writer, the game's callback and the engine
 * writer, and each adds its members to what is already there. `writeStateDump` then hands the
 * finished text to the file writer. The engine writer calls `writeGamesState` when the games
 * client is, or directly forwards to, the local one. Nothing is kept between calls, so each dump
 * is built afresh from the engine it is given.
 */
#include "platform/app/StateDump.h"

#include <set>

#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/io/AtomicFile.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderList.h"
#include "platform/services/Services.h"
#include "platform/services/local/LocalGamesServices.h"
#include "platform/time/FrameClock.h"
#include "platform/time/WallClock.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {

// Walks up the parents and prepends each name, so an object `c` under `b` under the root `a` gives
// `a/b/c`. A root object's path is just its name.
std::string pathOf(const SceneObject& obj) {
    std::string path = obj.name();
    for (const SceneObject* p = obj.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

/// Object names key the `layers` and `texts` maps. A name seen before is replaced by the
/// object's path from the root, and a path seen before gets `#2`, `#3`, ... so no key repeats.
std::string uniqueKey(const SceneObject& obj, std::set<std::string>& used) {
    // Three objects named `Label` under the root `Hud` get `Label`, `Hud/Label` and `Hud/Label#2`,
    // in scene order. A root object whose name is taken has a path equal to that name, so it goes
    // straight on to `#2`.
    if (used.insert(obj.name()).second) return obj.name();
    const std::string path = pathOf(obj);
    if (used.insert(path).second) return path;
    for (int n = 2;; ++n) {
        std::string key = path + "#" + std::to_string(n);
        if (used.insert(key).second) return key;
    }
}

}  // namespace

void writeClockState(Engine& engine, Json& out) {
    const FrameClock& clock = engine.clock();
    out["time"] = clock.time();
    out["unscaledTime"] = clock.unscaledTime();
    out["frame"] = clock.frameCount();
    out["timeScale"] = clock.timeScale();
}

// `Json` keeps its members in insertion order in a vector, so adding a member can move its
// siblings. A reference such as `camera` or `sounds` must therefore be finished with before the
// next member is added to the same parent.
void writeEngineState(Engine& engine, Json& out) {
    // Members are assigned one by one: an initializer list would build (and free) a
    // two-element array per member first.
    Json& camera = out["camera"];
    // Without a main camera nothing is assigned, and `camera` stays in the dump as null.
    if (const Camera* main = engine.mainCamera()) {
        camera["position"] = toJson(main->object().position());
        camera["fieldOfView"] = main->fieldOfView;
        camera["orthographic"] = main->orthographic;
    }

    const auto& objects = engine.scene().objects();
    // The assignment yields the member stored in `out`, so `layers` writes into the dump itself.
    // Starting from an empty object also makes a scene without canvases show `{}` rather than
    // null.
    Json& layers = out["layers"] = Json::object();
    std::set<std::string> used;
    // Inactive canvases are listed too, with the value false; the texts below leave inactive
    // objects out.
    for (const auto& obj : objects)
        if (obj->get<Canvas>()) layers[uniqueKey(*obj, used)] = obj->activeInHierarchy();

    Json& texts = out["texts"] = Json::object();
    // Keys need to be unique only within one map, so a name used in `layers` is free again for
    // `texts`.
    used.clear();
    for (const auto& obj : objects) {
        // Skipped before `uniqueKey` runs, so a hidden object takes no name: of two objects with
        // the same name, the only active one keeps the plain key.
        if (!obj->activeInHierarchy()) continue;
        if (const Text* text = obj->get<Text>()) texts[uniqueKey(*obj, used)] = text->text();
    }

    // What the end of the frame would draw: per layer, back to front, its items by pass.
    const std::vector<DrawLayerSummary> drawn = summarize(engine.renderList());
    Json& drawList = out["drawList"] = jsonArray(drawn.size());
    for (const DrawLayerSummary& l : drawn) {
        // The fullest kind has 7 members: `layer`, `kind` and five counts. Canvas layers have 4
        // and overlays 3.
        Json& layer = drawList.emplace_back(jsonObject(7));
        layer["layer"] = l.layer;
        layer["kind"] = l.kind;
        const std::string kind = l.kind;
        if (kind == "canvas") {
            layer["images"] = l.images;
            layer["texts"] = l.uiTexts;
        } else if (kind == "overlays") {
            layer["sprites"] = l.sprites;
        } else {
            layer["opaque"] = l.opaque;
            layer["shadows"] = l.shadows;
            layer["blended"] = l.blended;
            layer["sprites"] = l.sprites;
            layer["texts"] = l.texts;
        }
    }

    Json& sounds = out["sounds"] = jsonArray(engine.audio().plays().size());
    for (const Audio::Play& play : engine.audio().plays()) {
        Json& sound = sounds.emplace_back(jsonObject(4));
        sound["clip"] = play.clip;
        sound["time"] = play.time;
        sound["position"] = toJson(play.position);
        sound["volume"] = play.volume;
    }

    const Audio& audio = engine.audio();
    Json& music = out["music"] = jsonObject(4);
    // Null when no music is playing; the paused flag, the volume and the list of changes are
    // written either way.
    music["clip"] = audio.musicPlaying() ? Json(audio.musicClip()) : Json(nullptr);
    music["paused"] = audio.musicPaused();
    music["volume"] = audio.musicVolume();
    Json& changes = music["changes"] = jsonArray(audio.musicChanges().size());
    for (const Audio::MusicChange& c : audio.musicChanges()) {
        Json& change = changes.emplace_back(jsonObject(5));
        change["action"] = c.action;
        change["clip"] = c.clip;
        change["time"] = c.time;
        change["volume"] = c.volume;
        change["fade"] = c.fade;
    }

    const PrefStore& store = engine.prefs();
    Json& prefs = out["prefs"] = Json::object();
    for (const auto& [key, value] : store.all()) prefs[key] = value;
    // What is not on disk yet (a failed save keeps it here), and why.
    Json& pending = out["prefsPending"] = Json::object();
    for (const auto& [key, value] : store.pending()) pending[key] = value;
    out["prefsPersistent"] = store.persistent();
    const std::string why = store.saveFailure();
    // The member is present even without a failure, as null, so a reader can tell "no failure"
    // from a missing field.
    out["prefsSaveFailure"] = why.empty() ? Json() : Json(why);

    // The shape of `device` depends on the concrete class: this one lists what was opened and
    // launched, the recording one below lists haptics and shares. A device of neither class leaves
    // the member out.
    if (const auto* device = dynamic_cast<const DesktopDevice*>(&engine.device())) {
        Json& d = out["device"];
        d["openedUrls"] = device->opened();
        d["movedToBack"] = device->backgrounded();
        d["toasts"] = device->toasts();
        d["pluginLaunches"] = device->pluginLaunches();
    }
    if (const auto* device = dynamic_cast<const RecordingDevice*>(&engine.device())) {
        Json& d = out["device"];
        Json& haptics = d["haptics"] = jsonArray(device->pulses().size());
        for (const RecordingDevice::Pulse& p : device->pulses()) {
            Json& pulse = haptics.emplace_back(jsonObject(3));
            pulse["time"] = p.time;
            pulse["strength"] = p.strength;
            pulse["seconds"] = p.seconds;
        }
        Json& shared = d["shared"] = jsonArray(device->shares().size());
        for (const RecordingDevice::Share& s : device->shares()) {
            Json& share = shared.emplace_back(jsonObject(2));
            share["time"] = s.time;
            share["text"] = s.text;
        }
    }
    out["wallClock"] = engine.wallClock().now();

    const GamesServices* client = &engine.games();
    // A client that forwards to another is looked through, one level deep, so a local client
    // behind a score server wrapper still gets its state written.
    if (const GamesServices* inner = client->forwardsTo()) client = inner;
    if (const auto* games = dynamic_cast<const LocalGamesServices*>(client))
        writeGamesState(*games, out["gamesService"]);
    // Asked of the outer client, not the unwrapped one. Indexing `gamesService` adds to the object
    // written above, or creates it when the client was not a local one.
    if (engine.games().hasScoreServer()) {
        const ScoreServerStatus st = engine.games().scoreServerStatus();
        Json& server = out["gamesService"]["scoreServer"] = jsonObject(5);
        server["server"] = st.server;
        server["playerId"] = st.playerId;
        server["unsent"] = st.unsent;
        server["accepted"] = st.accepted;
        server["lastError"] = st.lastError;
    }
}

void writeGamesState(const LocalGamesServices& games, Json& out) {
    out["signedIn"] = games.isAuthenticated();
    out["player"] = games.playerName();
    out["scoresSaved"] = games.scores().persistent();
    Json& requests = out["requests"] = jsonArray(games.log().size());
    for (const auto& r : games.log()) {
        Json& entry = requests.emplace_back(jsonObject(4));
        entry["kind"] = r.kind;
        if (!r.id.empty()) entry["id"] = r.id;
        // `rfind` with position 0 can match only at the start, so this tests whether the kind
        // begins with `show`. Those requests and sign-ins are written without a value.
        if (r.kind != "signIn" && r.kind.rfind("show", 0) != 0) entry["value"] = r.value;
        entry["signedIn"] = r.signedIn;
    }
    Json& reports = out["reports"] = jsonArray(games.scores().rows().size());
    for (const ScoreRow& row : games.scores().rows()) {
        Json& entry = reports.emplace_back(jsonObject(6));
        entry["leaderboard"] = row.leaderboard;
        entry["player"] = row.player;
        entry["score"] = row.score;
        entry["reportedAt"] = row.reportedAt;
        entry["waiting"] = row.waiting;
        entry["saved"] = !row.dirty;
    }
    Json& achievements = out["achievements"] = Json::object();
    for (const auto& [id, progress] : games.achievements()) achievements[id] = progress;
}

std::string stateDump(Engine& engine, const GameDumpFn& dumpGame) {
    Json out = jsonObject(24);
    writeClockState(engine, out);
    // An empty callback is allowed and adds nothing. The engine's members are written afterwards,
    // so a game member called `texts`, for example, would be replaced by the engine's.
    if (dumpGame) dumpGame(engine, out);
    writeEngineState(engine, out);
    std::string text = jsonText(out, true);
    text += '\n';
    return text;
}

bool writeStateDump(const std::string& path, Engine& engine, const GameDumpFn& dumpGame,
                    std::string& error) {
    // The whole text is built in memory before the file writer is called, so an exception while
    // collecting state leaves the file at `path` as it was.
    return writeFileAtomically(path, stateDump(engine, dumpGame), error);
}

}  // namespace engine
