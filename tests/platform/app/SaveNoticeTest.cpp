/*
 * Checks that the save notice appears while preference flushes fail, goes away after one succeeds,
 * and names the failure. The first test runs a whole Engine over an in-memory store: it changes
 * the store, flushes, then runs a frame, because the notice is looked at after a frame has passed.
 * The second calls the text functions alone, without an engine.
 */
#include "platform/app/SaveNotice.h"

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/UI.h"

namespace {

using engine::MemoryPrefStore;
using engine::SaveNotice;

// Returns the first object with that name, or null if there is none. The scene keeps ownership, so
// the pointer is good only while the object lives.
engine::SceneObject* find(engine::Engine& e, const std::string& name) {
    for (const auto& obj : e.scene().objects())
        if (obj->name() == name) return obj.get();
    return nullptr;
}

TEST(SaveNotice, ShowsWhileFlushesFailAndHidesOnceOneSucceeds) {
    auto prefs = std::make_unique<MemoryPrefStore>();
    // Taken before the move below: moving the unique_ptr hands over ownership but leaves the store
    // at the same address.
    MemoryPrefStore& store = *prefs;
    engine::EngineConfig config;
    config.prefs = std::move(prefs);
    engine::Engine e(std::move(config));
    SaveNotice& notice = SaveNotice::addTo(e);
    e.launch();
    engine::SceneObject* layer = find(e, SaveNotice::kLayerName);
    ASSERT_NE(layer, nullptr);
    const engine::Text* text = find(e, "SaveNoticeText")->get<engine::Text>();

    e.frame(1.0 / 60);
    EXPECT_FALSE(layer->activeInHierarchy());
    EXPECT_FALSE(notice.visible());

    store.failFlushesWith("disk full");
    store.setInt("best_score1", 12);
    store.flush();
    e.frame(1.0 / 60);
    EXPECT_TRUE(layer->activeInHierarchy());
    EXPECT_EQ(text->text(), "Progress is not being saved: disk full");
    // The failed flush must keep the value pending, so that a later one can still write it.
    EXPECT_EQ(store.pending().count("best_score1"), 1u);

    // The notice never takes a touch: play goes on under it.
    e.ui().layout(e.scene(), e.screenSize());
    int drawn = 0;
    for (const engine::UIElement* el : e.ui().drawList()) {
        const std::string& name = el->object().name();
        // A result of 0 from rfind with start 0 means the name begins with this prefix.
        if (name.rfind("SaveNotice", 0) != 0) continue;
        ++drawn;
        EXPECT_FALSE(el->raycastTarget) << name;
    }
    EXPECT_EQ(drawn, 2);

    store.failFlushesWith("");
    store.flush();
    e.frame(1.0 / 60);
    EXPECT_FALSE(layer->activeInHierarchy());
    EXPECT_TRUE(store.pending().empty());
}

// What each failure says: the file's own save first, then the storage under it (the browser
// page's IndexedDB), then the score file's.
TEST(SaveNotice, SaysWhichSaveFails) {
    MemoryPrefStore prefs;
    EXPECT_EQ(SaveNotice::textFor(prefs), "");
    prefs.setStorageFailure("browser storage is full");
    EXPECT_EQ(SaveNotice::textFor(prefs), "Progress is not being saved: browser storage is full");
    prefs.failFlushesWith("disk full");
    EXPECT_EQ(SaveNotice::textFor(prefs), "Progress is not being saved: disk full");
    EXPECT_EQ(SaveNotice::scoresTextFor(""), "");
    EXPECT_EQ(SaveNotice::scoresTextFor("the file is locked by another process"),
              "Scores could not be saved: the file is locked by another process");
}

}  // namespace
