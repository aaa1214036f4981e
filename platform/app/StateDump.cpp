#include "platform/app/StateDump.h"

#include <set>

#include "platform/app/Json.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/io/AtomicFile.h"
#include "platform/render/Camera.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {

std::string pathOf(const SceneObject& obj) {
    std::string path = obj.name();
    for (const SceneObject* p = obj.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

/// Object names key the `layers` and `texts` maps. A name seen before is replaced by the
/// object's path from the root, and a path seen before gets `#2`, `#3`, ... so no key repeats.
std::string uniqueKey(const SceneObject& obj, std::set<std::string>& used) {
    if (used.insert(obj.name()).second) return obj.name();
    const std::string path = pathOf(obj);
    if (used.insert(path).second) return path;
    for (int n = 2;; ++n) {
        std::string key = path + "#" + std::to_string(n);
        if (used.insert(key).second) return key;
    }
}

}  // namespace

void writeClockState(Engine& engine, JsonWriter& out) {
    const FrameClock& clock = engine.clock();
    out.field("time", clock.time());
    out.field("unscaledTime", clock.unscaledTime());
    out.field("frame", static_cast<unsigned long long>(clock.frameCount()));
    out.field("timeScale", clock.timeScale());
}

void writeEngineState(Engine& engine, JsonWriter& out) {
    out.key("camera");
    if (const Camera* camera = engine.mainCamera()) {
        out.beginObject();
        out.field("position", camera->object().position());
        out.field("fieldOfView", camera->fieldOfView);
        out.field("orthographic", camera->orthographic);
        out.endObject();
    } else {
        out.null();
    }

    const auto& objects = engine.scene().objects();
    out.key("layers").beginObject();
    std::set<std::string> used;
    for (const auto& obj : objects)
        if (obj->get<Canvas>()) out.field(uniqueKey(*obj, used), obj->activeInHierarchy());
    out.endObject();

    out.key("texts").beginObject();
    used.clear();
    for (const auto& obj : objects) {
        if (!obj->activeInHierarchy()) continue;
        if (const Text* text = obj->get<Text>()) out.field(uniqueKey(*obj, used), text->text());
    }
    out.endObject();

    out.key("sounds").beginArray();
    for (const Audio::Play& play : engine.audio().plays()) {
        out.beginObject();
        out.field("clip", play.clip);
        out.field("time", play.time);
        out.field("position", play.position);
        out.field("volume", play.volume);
        out.endObject();
    }
    out.endArray();

    out.key("prefs").beginObject();
    for (const auto& [key, value] : engine.prefs().all()) out.field(key, value);
    out.endObject();

    if (const auto* device = dynamic_cast<const RecordingDevice*>(&engine.device())) {
        out.key("device").beginObject();
        out.key("openedUrls").beginArray();
        for (const std::string& url : device->opened()) out.value(url);
        out.endArray();
        out.field("movedToBack", device->backgrounded());
        out.endObject();
    }
}

std::string stateDump(Engine& engine, const GameDumpFn& dumpGame) {
    JsonWriter out(true);
    out.beginObject();
    writeClockState(engine, out);
    if (dumpGame) dumpGame(out);
    writeEngineState(engine, out);
    out.endObject();
    return out.str() + "\n";
}

bool writeStateDump(const std::string& path, Engine& engine, const GameDumpFn& dumpGame,
                    std::string& error) {
    return writeFileAtomically(path, stateDump(engine, dumpGame), error);
}

}  // namespace engine
