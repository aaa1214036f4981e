// The server as the game meets it: real replays recorded by the game, submitted over loopback
// to the real program, on SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "StoreFixture.h"
#include "platform/app/Replay.h"

namespace {

using servertest::Engine;
using servertest::Player;
using Json = nlohmann::json;

// Each test runs against a server process and store directory of its own, while the recorded
// replays are made once and shared by both engines, so tests must only read them. Members are
// destroyed in reverse order: the process object goes before the store location, and that before
// the directory both were given.
class ApiTest : public testing::TestWithParam<Engine> {
protected:
    // Crypto is initialised before anything else here; if that fails, the ASSERT returns at once
    // and `replays` stays null.
    static void SetUpTestSuite() {
        ASSERT_TRUE(server::initCrypto());
        replays = new std::vector<std::string>;
        // Three seeds give three recordings. The tests use indexes 0 to 2, so dropping a seed
        // would break the first test's pairing of players with replays.
        for (uint32_t seed : {5u, 6u, 7u})
            replays->push_back(servertest::recordReplay(recordDir().path(), seed));
    }
    static void TearDownTestSuite() { delete replays; }
    // A function-local static, so the directory is created on first use and outlives every test
    // that uses the recordings.
    static servertest::TempDir& recordDir() {
        static servertest::TempDir d;
        return d;
    }

    // The limits are switched off so that a test's quick run of requests from one address is
    // judged on its content, not its pace. A port of 0 counts as a server that did not come up,
    // and the fatal ASSERT then keeps the test body from running.
    void SetUp() override {
        location = std::make_unique<servertest::StoreLocation>(GetParam(), dir.path());
        proc = std::make_unique<servertest::ServerProcess>(
            location->url(), dir.path(), std::vector<std::string>{"--no-rate-limits"});
        ASSERT_NE(proc->port(), 0);
    }

    // Reads the score the recording itself carries, so expectations follow the replays and need no
    // constants when a seed changes. The EXPECT reports a replay that does not decode, but the
    // function still returns a number.
    static int scoreOf(const std::string& replay) {
        auto r = engine::decodeReplay(replay);
        EXPECT_TRUE(r.ok) << r.error;
        return r.replay.score;
    }

    servertest::TempDir dir;
    std::unique_ptr<servertest::StoreLocation> location;
    std::unique_ptr<servertest::ServerProcess> proc;
    static std::vector<std::string>* replays;
};
std::vector<std::string>* ApiTest::replays = nullptr;

// Follows three runs from submission to the board, the player page, the neighbours and the stored
// bytes. The steps share one server, so the later counts depend on the earlier submissions.
TEST_P(ApiTest, RealRunsAreVerifiedRankedAndStoredOnce) {
    auto c = proc->client();
    Player ada, bob, cyd;
    ASSERT_EQ(ada.registerAs(c, "Ada", servertest::unixNow())->status, 200);
    ASSERT_EQ(bob.registerAs(c, "Bob", servertest::unixNow())->status, 200);
    ASSERT_EQ(cyd.registerAs(c, "Cyd", servertest::unixNow())->status, 200);
    // `who[i]` submits `replays[i]`; the expected board below is built from the same pairing.
    const Player* who[] = {&ada, &bob, &cyd};
    for (size_t i = 0; i < 3; ++i) {
        auto res = who[i]->submit(c, (*replays)[i]);
        ASSERT_EQ(res->status, 200) << res->body;
        Json j = Json::parse(res->body);
        EXPECT_EQ(j["score"], scoreOf((*replays)[i]));
        EXPECT_EQ(j["status"], "accepted");
        EXPECT_FALSE(j["duplicate"].get<bool>());
        // The built-in player's menu presses before the run are no reason for review.
        EXPECT_FALSE(j["review"].get<bool>()) << j["reason"];
    }
    // The same replay again is the same run, answered without a second entry.
    auto again = ada.submit(c, (*replays)[0]);
    // A repeat by the owner is a success marked as duplicate, whereas the same bytes from another
    // player are a conflict, 409.
    ASSERT_EQ(again->status, 200);
    EXPECT_TRUE(Json::parse(again->body)["duplicate"].get<bool>());
    // Another player cannot claim it.
    EXPECT_EQ(bob.submit(c, (*replays)[0])->status, 409);

    auto board = c.Get("/v1/boards/all?top=10");
    ASSERT_EQ(board->status, 200);
    Json b = Json::parse(board->body);
    // Still three entries: neither Ada's repeat nor Bob's refused claim added one.
    EXPECT_EQ(b["entries"], 3);
    ASSERT_EQ(b["rows"].size(), 3u);
    std::vector<std::pair<int, std::string>> expected;
    for (size_t i = 0; i < 3; ++i) expected.emplace_back(scoreOf((*replays)[i]), who[i]->id);
    // Compares scores alone, so the player ids expected below rely on the three recordings having
    // different scores.
    std::sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return x.first > y.first; });
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b["rows"][i]["score"], expected[i].first);
        EXPECT_EQ(b["rows"][i]["player_id"], expected[i].second);
    }
    auto me = c.Get(("/v1/players/" + cyd.id).c_str());
    ASSERT_EQ(me->status, 200);
    EXPECT_EQ(Json::parse(me->body)["name"], "Cyd");
    auto around = c.Get(("/v1/boards/all/around/" + cyd.id + "?n=1").c_str());
    ASSERT_EQ(around->status, 200);
    // With n=1 a player in the middle has three rows and one at either end has two. Cyd's place
    // depends on the recordings, hence the lower bound.
    EXPECT_GE(Json::parse(around->body)["rows"].size(), 2u);
    // The stored replay is the submitted one, byte for byte.
    std::string runId = Json::parse(again->body)["run_id"];
    // The run id comes from the duplicate answer, so this also shows that a repeat names a run
    // whose replay can be fetched.
    auto bytes = c.Get(("/v1/runs/" + runId + "/replay").c_str());
    ASSERT_EQ(bytes->status, 200);
    EXPECT_EQ(bytes->body, (*replays)[0]);
}

TEST_P(ApiTest, TapsFasterThanAPersonAreAcceptedButKeptForReview) {
    auto c = proc->client();
    Player ada;
    ASSERT_EQ(ada.registerAs(c, "Ada", servertest::unixNow())->status, 200);
    // Two fingers land on the left half in one frame early in the run. Two presses that begin
    // on one half together hop neither ball, so the score stands; the timing does not.
    engine::Replay r = engine::decodeReplay((*replays)[1]).replay;
    // Thirty frames into the run itself, counted from its start and not from the menu before it.
    // The next check leaves room for the releases five frames later.
    const uint32_t frame = r.runStartFrame + 30;
    ASSERT_LT(frame + 5, r.frameCount());
    const engine::Vec2 at{r.screenSize.x * 0.25f, r.screenSize.y * 0.35f};
    using K = engine::ReplayEvent::Kind;
    // Finds the first event of a later frame, so the new presses go behind whatever was already
    // recorded in the chosen frame.
    auto from = std::find_if(r.events.begin(), r.events.end(),
                             [&](const engine::ReplayEvent& e) { return e.frame > frame; });
    r.events.insert(from, {{frame, K::TouchDown, 40, at},
                           {frame, K::TouchDown, 41, at},
                           {frame + 5, K::TouchUp, 40, {}},
                           {frame + 5, K::TouchUp, 41, {}}});
    // The releases were inserted together with the presses, so a recorded event at `frame + 2`
    // would now stand after releases at `frame + 5`. Sorting by frame repairs that, and a stable
    // sort keeps the recorded order within a frame.
    std::stable_sort(r.events.begin(), r.events.end(),
                     [](const auto& x, const auto& y) { return x.frame < y.frame; });
    auto res = ada.submit(c, engine::encodeReplay(r));
    ASSERT_EQ(res->status, 200) << res->body;
    Json j = Json::parse(res->body);
    // The edited replay still claims its recorded score, so agreement here means the extra presses
    // changed nothing in the server's own result.
    EXPECT_EQ(j["score"], r.score);
    EXPECT_TRUE(j["review"].get<bool>());
    EXPECT_NE(j["reason"].get<std::string>().find("tapped twice"), std::string::npos) << j;
}

TEST_P(ApiTest, ForgedDamagedAndForeignRunsAreRefused) {
    auto c = proc->client();
    Player ada, eve;
    ASSERT_EQ(ada.registerAs(c, "Ada", servertest::unixNow())->status, 200);
    ASSERT_EQ(eve.registerAs(c, "Eve", servertest::unixNow())->status, 200);
    const std::string& real = (*replays)[0];
    engine::Replay base = engine::decodeReplay(real).replay;
    // Every change starts from a fresh copy of the real replay, so a case differs from an
    // acceptable run in one respect only and its refusal can be put down to that.
    auto edited = [&](auto change) {
        engine::Replay r = base;
        change(r);
        return engine::encodeReplay(r);
    };
    // `says` is a fragment expected in the answer's error text; it ties a refusal to its reason,
    // since several cases share a status.
    struct Case {
        const char* what;
        std::string replay;
        int status;
        const char* says;
    };
    // 422 is for a replay that can be played but does not give what it claims, 400 for one that is
    // unreadable or has impossible timing, and 409 for one made under other rules.
    const Case cases[] = {
        {"claimed score edited", edited([](engine::Replay& r) { r.score += 50; }), 422, "not the"},
        {"another seed", edited([](engine::Replay& r) { r.seed += 1; }), 422, "not the"},
        {"slow motion steps", edited([](engine::Replay& r) { r.tickSeconds /= 20; }), 400,
         "slow motion"},
        {"a step past the clamp", edited([](engine::Replay& r) { r.rawSteps[10] = 0.5; }), 400,
         "outside"},
        {"other rules", edited([](engine::Replay& r) { r.rulesHash ^= 1; }), 409, "rules"},
        {"truncated", real.substr(0, real.size() / 2), 400, "unreadable"},
        {"not a replay", std::string(300, 'x'), 400, "unreadable"},
    };
    for (const Case& k : cases) {
        auto res = ada.submit(c, k.replay);
        ASSERT_TRUE(res) << k.what;
        EXPECT_EQ(res->status, k.status) << k.what << ": " << res->body;
        // A missing "error" field reads as an empty string, which contains none of the fragments,
        // so it fails here too.
        EXPECT_NE(Json::parse(res->body).value("error", "").find(k.says), std::string::npos)
            << k.what << ": " << res->body;
    }
    // Signed by another key than the player's.
    auto foreign = ada.submit(c, real, &eve.key);
    EXPECT_EQ(foreign->status, 401);
    // Nothing refused reached the board; the mismatches wait on the review list.
    EXPECT_EQ(Json::parse(c.Get("/v1/boards/all")->body)["entries"], 0);
    // The untouched replay is accepted after all the refusals, and the count goes from 0 to 1: no
    // refused attempt, not even the one with these same bytes, took its place.
    EXPECT_EQ(ada.submit(c, real)->status, 200);
    EXPECT_EQ(Json::parse(c.Get("/v1/boards/all")->body)["entries"], 1);
}

TEST_P(ApiTest, BadRequestsGetOneLineAndTheServerStaysUp) {
    auto c = proc->client();
    Player ada;
    struct Case {
        const char* path;
        std::string body;
        int status;
    };
    // The bodies fail at successive stages: not JSON, JSON but no object, an object with unusable
    // fields, and finally 614,400 bytes, which is refused for its size.
    const Case cases[] = {
        {"/v1/players", "{not json", 400},
        {"/v1/players", "[1,2]", 400},
        {"/v1/players", R"({"public_key":"AAAA","timestamp":1,"signature":"AAAA"})", 400},
        {"/v1/runs", R"({"player_id":"zz","replay":"","signature":""})", 400},
        {"/v1/runs", std::string(600 * 1024, '{'), 413},
    };
    for (const Case& k : cases) {
        auto res = c.Post(k.path, k.body, "application/json");
        ASSERT_TRUE(res) << k.path;
        // Only the first 60 characters are printed, or a failure of the oversized case would flood
        // the log.
        EXPECT_EQ(res->status, k.status) << k.body.substr(0, 60) << ": " << res->body;
    }
    // A name that would reorder the board's text, and a stale signed timestamp.
    EXPECT_EQ(ada.registerAs(c, "evil\xE2\x80\xAE", servertest::unixNow())->status, 400);
    // Signed two hours in the past.
    EXPECT_EQ(ada.registerAs(c, "Ada", servertest::unixNow() - 7200)->status, 400);
    // Depends on both registrations above having been refused; a successful one would make Ada
    // known and change this answer.
    EXPECT_EQ(ada.submit(c, (*replays)[0])->status, 404);  // not registered
    EXPECT_EQ(c.Get("/v1/boards/weekly")->status, 404);
    EXPECT_EQ(c.Get("/v1/players/../../etc")->status, 404);
    auto health = c.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // Stays last, as it ends the server that the requests above need.
    EXPECT_EQ(proc->stop(SIGTERM), 0);
}

// Runs each test once per engine, with `engineName` supplying the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ApiTest, testing::Values(Engine::Sqlite, Engine::Postgres),
                         servertest::engineName);

}  // namespace
