// The game's side of the score server: its key, its address, and its games client talking to
// the real server over loopback (runs recorded by the game, sent, queued while the server is
// down, ranked once it is back), and to a hostile one whose answers are never trusted.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ServerProcess.h"
#include "StoreFixture.h"
#include "platform/app/Replay.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/local/LocalGamesServices.h"
#include "platform/services/net/PlayerKey.h"
#include "platform/services/net/ScoreServerClient.h"
#include "platform/services/net/ServerGamesServices.h"
#include "platform/services/sqlite/SqliteScoreStore.h"
#include "platform/services/sqlite/SqliteSubmissionQueue.h"
#include "server/api/DisplayName.h"

namespace {

namespace fs = std::filesystem;
using engine::OnlineBoard;
using engine::OnlineBoardKind;
using engine::PlayerKey;

// Reads in binary so that key files and recordings compare byte for byte. A file that cannot be
// opened reads as an empty string and raises no failure of its own.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ServerAddress, OnlyAnHttpOrHttpsHostAndPortIsAServer) {
    struct Case {
        const char* url;
        const char* origin;  ///< null: refused
    } cases[] = {
        {"http://127.0.0.1:8750", "http://127.0.0.1:8750"},
        {"https://scores.example.org", "https://scores.example.org"},
        {"HTTP://localhost:80/", "http://localhost:80"},
        {"ftp://host:21", nullptr},
        {"127.0.0.1:8750", nullptr},
        {"http://", nullptr},
        {"http://:8750", nullptr},
        {"http://host:0", nullptr},
        {"http://host:65536", nullptr},
        {"http://host:12ab", nullptr},
        {"http://host:8750/v1/boards", nullptr},
        {"http://user@host:8750", nullptr},
        {"http://host\n:8750", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A fresh reason for each row, so the check that it is not empty cannot pass on text left
        // by an earlier row.
        std::string why;
        auto a = engine::parseServerAddress(c.url, why);
        if (c.origin) {
            ASSERT_TRUE(a) << why;
            EXPECT_EQ(a->origin, c.origin);
        } else {
            EXPECT_FALSE(a);
            EXPECT_FALSE(why.empty());
            // This matters for the row whose host holds a newline: the reason may quote the
            // address, but must still print as a single line.
            EXPECT_EQ(why.find('\n'), std::string::npos) << "one line, the newline escaped";
        }
    }
}

TEST(PlayerKeyFile, IsMadeOnceOwnerOnlyAndSignsAsTheServerChecks) {
    servertest::TempDir dir;
    std::string why;
    auto key = PlayerKey::loadOrCreate(dir.path().string(), why);
    ASSERT_TRUE(key) << why;
    const fs::path file = dir.path() / PlayerKey::kFileName;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions: read
    // and write for the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 64);
    EXPECT_EQ(key->playerId(), server::playerIdOf(key->publicKey()));
    // The server's own check is run on the game's signature. The same signature must fail for a
    // different message, which shows that it is bound to the text and not just to the key.
    EXPECT_TRUE(server::verifySignature(key->publicKey(), "a message", key->sign("a message")));
    EXPECT_FALSE(server::verifySignature(key->publicKey(), "another", key->sign("a message")));
    // Nothing else was left in the folder (the temporary file was renamed into place).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // Read again: the same player. Permissions someone widened are taken back.
    ::chmod(file.c_str(), 0644);
    // This second call must load the file, not make a new key, or the player id would change and
    // the player would lose their place on the boards. It must also undo the 0644 set just above.
    auto again = PlayerKey::loadOrCreate(dir.path().string(), why);
    ASSERT_TRUE(again) << why;
    EXPECT_EQ(again->playerId(), key->playerId());
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PlayerKeyFile, ADamagedKeyIsRefusedAndLeftAsItIs) {
    servertest::TempDir dir;
    const fs::path file = dir.path() / PlayerKey::kFileName;
    // One file shorter than the 64 bytes of a real key, one a single byte longer, and an empty
    // one. The empty file must count as damaged, not as missing, or a new key would be written
    // over it.
    for (const std::string& bytes : {std::string("short"), std::string(65, 'k'), std::string()}) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the key is loaded.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        std::string why;
        EXPECT_FALSE(PlayerKey::loadOrCreate(dir.path().string(), why));
        EXPECT_NE(why.find("not a player key"), std::string::npos) << why;
        EXPECT_EQ(readFile(file), bytes) << "a new key never replaces the player's file";
    }
    fs::remove(file);
    // The link's target does not exist, so a check that followed the link would find no file and
    // might create a key at the far end.
    fs::create_symlink("/nonexistent-target", file);
    std::string why;
    EXPECT_FALSE(PlayerKey::loadOrCreate(dir.path().string(), why)) << "a link is not followed";
    // symlink_status looks at the link itself; fs::status would follow it and report that nothing
    // is there.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
}

/// A games client the way the game starts one, with its own main-thread queue to drain.
class GameClient {
public:
    // The folder must exist already. It holds the key and, when persistent, one database file that
    // serves both the local scores and the queue of unsent runs. A second client on the same
    // folder is therefore the same player with the same queue. When not persistent, the services
    // get a null queue.
    GameClient(const fs::path& dir, const std::string& origin, bool persistent = true) {
        std::string why;
        auto key = PlayerKey::loadOrCreate(dir.string(), why);
        EXPECT_TRUE(key) << why;
        engine::LocalGamesServices::Options local;
        local.playerName = "local";
        std::unique_ptr<engine::SubmissionQueue> queue;
        if (persistent) {
            const std::string scores = (dir / "prefs.scores.db").string();
            local.scores = engine::SqliteScoreStore::open(scores, nullptr, false);
            queue = engine::SqliteSubmissionQueue::open(scores, why);
            EXPECT_TRUE(queue) << why;
        }
        engine::ServerGamesServices::Options o;
        o.local = std::make_unique<engine::LocalGamesServices>(std::move(local));
        auto address = engine::parseServerAddress(origin, why);
        EXPECT_TRUE(address) << why;
        o.server = *address;
        o.queue = std::move(queue);
        // Short delays between attempts, so that several retries fit within the 20 seconds waitFor
        // allows by default.
        o.firstRetry = std::chrono::milliseconds(100);
        o.lastRetry = std::chrono::milliseconds(400);
        games = std::make_unique<engine::ServerGamesServices>(std::move(o), std::move(*key));
        // The queue is handed over before signing in, because the sign-in's answer is delivered
        // through it and drained two lines below.
        games->setMainThread(main);
        games->authenticate(nullptr);
        main->drain();  // the local sign-in's answer
    }
    /// Drains answers until `done` holds or `seconds` pass.
    template <class F>
    bool waitFor(F done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            main->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Turns the asynchronous load into a plain call: the callback fills `got` while waitFor drains
    // the queue. Without an answer in time the test is marked failed and a default board is
    // returned, so the caller can carry on.
    OnlineBoard board(OnlineBoardKind kind = OnlineBoardKind::AllTime) {
        std::optional<OnlineBoard> got;
        games->loadOnlineBoard(kind, [&](OnlineBoard b) { got = std::move(b); });
        // Answers run only when the main thread drains them, never inside the call (the worker
        // may already have queued this one, or a retry's).
        EXPECT_FALSE(got.has_value());
        EXPECT_TRUE(waitFor([&] { return got.has_value(); })) << "no answer";
        return got.value_or(OnlineBoard{});
    }

    // Declared before `games`, so it is destroyed after it.
    std::shared_ptr<engine::MainThreadQueue> main = std::make_shared<engine::MainThreadQueue>();
    std::unique_ptr<engine::ServerGamesServices> games;
};

class ScoreClient : public testing::Test {
protected:
    // The recordings are made once for the whole suite, as each one runs the game binary. The
    // tests send the first as the player's own run; the second serves as another player's.
    static void SetUpTestSuite() {
        ASSERT_TRUE(server::initCrypto());
        replays = new std::vector<std::string>;
        for (uint32_t seed : {5u, 6u})
            replays->push_back(servertest::recordReplay(recordDir().path(), seed));
    }
    static void TearDownTestSuite() { delete replays; }
    // Created on first use and removed when the program ends. The tests work from the bytes kept
    // in `replays`, not from the files here.
    static servertest::TempDir& recordDir() {
        static servertest::TempDir d;
        return d;
    }
    // Takes the expected score from the recording itself, so the tests hold no fixed numbers that
    // a change in the game's rules would make stale.
    static int scoreOf(const std::string& replay) {
        auto r = engine::decodeReplay(replay);
        EXPECT_TRUE(r.ok) << r.error;
        return r.replay.score;
    }
    std::string origin(const servertest::ServerProcess& p) const {
        return "http://127.0.0.1:" + std::to_string(p.port());
    }
    servertest::TempDir dir;
    static std::vector<std::string>* replays;
};
std::vector<std::string>* ScoreClient::replays = nullptr;

TEST_F(ScoreClient, ARunIsRankedAndTheBoardShowsThePlayerAmongTheOthers) {
    servertest::ServerProcess proc((dir.path() / "s.db").string(), dir.path());
    ASSERT_NE(proc.port(), 0);
    // Someone else is on the board already, under a name of their own.
    servertest::Player other;
    auto c = proc.client();
    // The player is registered before submitting, so that the row carries the name "Ada" and can
    // be told from the default name checked below.
    ASSERT_EQ(other.registerAs(c, "Ada", servertest::unixNow())->status, 200);
    ASSERT_EQ(other.submit(c, (*replays)[1])->status, 200);

    fs::create_directories(dir.path() / "me");
    GameClient me(dir.path() / "me", origin(proc));
    me.games->submitReplay((*replays)[0], scoreOf((*replays)[0]));
    // Waits for the server's acceptance, not for an empty queue: a run refused for good also
    // leaves the queue, but is not accepted.
    ASSERT_TRUE(me.waitFor([&] { return me.games->accepted() == 1; }))
        << me.games->lastError() << "\n"
        << proc.logText();
    EXPECT_EQ(me.games->unsent(), 0u);

    OnlineBoard b = me.board();
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.entries, 2);
    ASSERT_EQ(b.top.size(), 2u);
    // Either place will do, since which of the two seeds scores higher is not assumed. The row
    // marked as the player's must carry this same rank.
    EXPECT_GT(b.rank, 0);
    EXPECT_EQ(b.best, scoreOf((*replays)[0]));
    int mine = 0;
    for (const auto& e : b.top) {
        if (e.currentPlayer) {
            ++mine;
            // The server's neutral default, never the login or the local name.
            EXPECT_EQ(e.player, server::defaultDisplayName(me.games->playerId()));
            EXPECT_EQ(e.rank, b.rank);
        } else {
            EXPECT_EQ(e.player, "Ada");
        }
    }
    // Exactly one of the two rows is the player's. Without this count the loop would also pass if
    // no row were marked.
    EXPECT_EQ(mine, 1);
    OnlineBoard daily = me.board(OnlineBoardKind::Daily);
    ASSERT_TRUE(daily.ok) << daily.error;
    // The request itself succeeds; a rank of 0 is how a board says the player has no place on it.
    EXPECT_EQ(daily.rank, 0) << "a normal run is not on the daily board";
    // The secret key went nowhere near the server's log.
    const std::string secret = readFile(dir.path() / "me" / PlayerKey::kFileName);
    // Searched for in base64, the form in which keys travel in the requests' JSON.
    EXPECT_EQ(proc.logText().find(server::toBase64(secret)), std::string::npos);
}

TEST_F(ScoreClient, ARunFinishedWhileTheServerIsDownArrivesOnceItIsBack) {
    // Both server processes open this same database, as a restarted server would.
    const std::string db = (dir.path() / "s.db").string();
    fs::create_directories(dir.path() / "me");
    std::string firstOrigin;
    {
        servertest::ServerProcess proc(db, dir.path());
        ASSERT_NE(proc.port(), 0);
        firstOrigin = origin(proc);
    }  // stopped: nothing listens there now
    {
        GameClient me(dir.path() / "me", firstOrigin);
        me.games->submitReplay((*replays)[0], scoreOf((*replays)[0]));
        // An error shows that at least one attempt has failed, so the next check proves the run
        // was kept after a failure and not merely that it had yet to be sent.
        ASSERT_TRUE(me.waitFor([&] { return !me.games->lastError().empty(); }));
        EXPECT_EQ(me.games->unsent(), 1u);
        OnlineBoard b = me.board();
        EXPECT_FALSE(b.ok);
        // The board could not be loaded, yet it still reports how many runs are waiting.
        EXPECT_EQ(b.unsent, 1);
        me.games->settleBeforeExit(1.0);  // gives up at the next failure, well within the time
    }                                     // the game quits with the run unsent

    servertest::ServerProcess proc(db, dir.path());  // back, on another port
    ASSERT_NE(proc.port(), 0);
    // The same folder brings back the key and the queue. Nothing is submitted in this block, so
    // the one accepted run must be the one stored before the quit, now sent to a different
    // address.
    GameClient me(dir.path() / "me", origin(proc));
    ASSERT_TRUE(me.waitFor([&] { return me.games->accepted() == 1; }))
        << me.games->lastError() << "\n"
        << proc.logText();
    EXPECT_EQ(me.games->unsent(), 0u);
    OnlineBoard b = me.board();
    ASSERT_TRUE(b.ok) << b.error;
    ASSERT_EQ(b.top.size(), 1u);
    EXPECT_TRUE(b.top[0].currentPlayer);
    EXPECT_EQ(b.top[0].score, scoreOf((*replays)[0]));
}

TEST_F(ScoreClient, ARunTheServerRefusesForGoodLeavesTheQueue) {
    servertest::ServerProcess proc((dir.path() / "s.db").string(), dir.path());
    ASSERT_NE(proc.port(), 0);
    fs::create_directories(dir.path() / "me");
    GameClient me(dir.path() / "me", origin(proc));
    std::string damaged = (*replays)[0];
    // Half of a recording is no longer a valid replay, so sending it again could never succeed and
    // keeping it would block nothing but waste retries.
    damaged.resize(damaged.size() / 2);
    me.games->submitReplay(damaged, 1);
    ASSERT_TRUE(me.waitFor([&] { return me.games->unsent() == 0; }));
    EXPECT_EQ(me.games->accepted(), 0);
    // The logged 400 shows that the server saw the run and refused it, so the queue was not
    // emptied for some other reason.
    EXPECT_NE(proc.logText().find("\"status\":400"), std::string::npos);
}

/// A server that answers every request with one fixed reply, as a broken or hostile server
/// would.
class FixedServer {
public:
    // Binding comes first, so the port is known before the thread starts. The constructor returns
    // once the server is running, so a client made next finds it listening. The handler keeps
    // `this`, so the object must stay where it is.
    FixedServer(int status, std::string body) : status_(status), body_(std::move(body)) {
        auto handler = [this](const httplib::Request&, httplib::Response& res) {
            res.status = status_;
            res.set_content(body_, "application/json");
        };
        http_.Get(".*", handler);
        http_.Post(".*", handler);
        port_ = http_.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until the server is stopped, hence a thread of its own.
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~FixedServer() {
        // Stopping comes before joining; the other way round, the join would wait for a listen
        // loop that nobody ends.
        http_.stop();
        thread_.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int status_;
    std::string body_;
    httplib::Server http_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(ScoreClient, BadAnswersAreOneLineAndNeverTrusted) {
    // A well-formed row, so that the case with too many rows is wrong in their number alone.
    const std::string row = R"({"rank":1,"player_id":"00","name":"A","score":5,"achieved_at":1})";
    struct Case {
        const char* name;
        int status;
        std::string body;
    } cases[] = {
        {"not JSON", 200, "<html>hello</html>"},
        {"a JSON array", 200, "[1, 2, 3]"},
        {"no rows", 200, R"({"entries": 1})"},
        {"a rank that is text", 200,
         R"({"entries":1,"rows":[{"rank":"1","player_id":"00",)"
         R"("name":"A","score":5}]})"},
        {"a score that is a float", 200,
         R"({"entries":1,"rows":[{"rank":1,"player_id":"00",)"
         R"("name":"A","score":5.5}]})"},
        {"rows that are not objects", 200, R"({"entries":1,"rows":[1]})"},
        {"too many rows", 200,
         [&] {
             std::string rows;
             // Builds 101 copies, with a comma before each but the first, matching the 101 given
             // as `entries`.
             for (int i = 0; i < 101; ++i) rows += (i ? "," : "") + row;
             return R"({"entries":101,"rows":[)" + rows + "]}";
         }()},
        {"an answer too large", 200,
         R"({"entries":1,"pad":")" + std::string(300 * 1024, 'x') + R"(","rows":[]})"},
        {"a failure with a multi-line error", 500, "{\"error\": \"down\\nfor\\nrepairs\"}"},
        {"a failure that is not JSON", 503, "Service Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server, folder and client, so the error text and the counts start
        // afresh and cannot come from the case before.
        FixedServer bad(c.status, c.body);
        const fs::path d = dir.path() / c.name;
        fs::create_directories(d);
        GameClient me(d, bad.origin(), /*persistent=*/false);
        OnlineBoard b = me.board();
        EXPECT_FALSE(b.ok);
        EXPECT_FALSE(b.error.empty());
        // In the multi-line case the JSON escapes decode to real newlines, which must not reach
        // the text shown to the player.
        EXPECT_EQ(b.error.find('\n'), std::string::npos) << b.error;
        EXPECT_TRUE(b.top.empty());
        // A run is kept through any of these: none is the server's final word on it.
        me.games->submitReplay((*replays)[0], scoreOf((*replays)[0]));
        ASSERT_TRUE(me.waitFor([&] { return !me.games->lastError().empty(); }));
        // This holds for the replies with status 200 as well: a success status with a body that
        // makes no sense does not count as acceptance, so the run stays queued.
        EXPECT_EQ(me.games->unsent(), 1u);
        EXPECT_EQ(me.games->accepted(), 0);
    }
}

}  // namespace
