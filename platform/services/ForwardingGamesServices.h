/*
 * Holds one inner client and passes each service call straight to it, with arguments moved along
 * and results returned unchanged. Callbacks go to the inner client too, so it decides when they
 * run. The wrapper keeps no state besides that pointer, which must not be null because no call
 * checks it.
 */
#pragma once
/// A games client that leaves every call to another one: the base of wrappers that add a
/// part of their own (the score server's client over the desktop one) and override only
/// that part. The state dump finds the inner client through `forwardsTo`.

#include <memory>
#include <utility>

#include "platform/services/Services.h"

namespace engine {

class ForwardingGamesServices : public GamesServices {
public:
    explicit ForwardingGamesServices(std::unique_ptr<GamesServices> inner)
        : inner_(std::move(inner)) {}

    // The queue ends up with the inner client alone; a subclass that posts answers itself has to
    // override this, keep a copy of the weak pointer and still pass one on.
    void setMainThread(std::weak_ptr<MainThreadQueue> queue) override {
        inner_->setMainThread(std::move(queue));
    }
    void initialize() override { inner_->initialize(); }
    void authenticate(Done done) override { inner_->authenticate(std::move(done)); }
    bool isAuthenticated() const override { return inner_->isAuthenticated(); }
    void reportScore(const std::string& id, int64_t score, Done done) override {
        inner_->reportScore(id, score, std::move(done));
    }
    void reportProgress(const std::string& id, double percent, Done done) override {
        inner_->reportProgress(id, percent, std::move(done));
    }
    void incrementAchievement(const std::string& id, int steps, Done done) override {
        inner_->incrementAchievement(id, steps, std::move(done));
    }
    void showLeaderboards() override { inner_->showLeaderboards(); }
    void showAchievements() override { inner_->showAchievements(); }
    void loadTopScores(const std::string& id, int maxEntries, ScoresDone done) override {
        inner_->loadTopScores(id, maxEntries, std::move(done));
    }
    void setScreenPresenter(std::function<void(ServiceScreen)> present) override {
        inner_->setScreenPresenter(std::move(present));
    }
    std::string saveFailure() const override { return inner_->saveFailure(); }
    // The base class has a default for this and several other calls, so dropping a forward would
    // still compile, but the wrapper would then answer false here whatever the inner client says.
    bool hasScoreServer() const override { return inner_->hasScoreServer(); }
    ScoreServerStatus scoreServerStatus() const override { return inner_->scoreServerStatus(); }
    void submitReplay(std::string replay, int32_t claimed) override {
        inner_->submitReplay(std::move(replay), claimed);
    }
    void loadOnlineBoard(OnlineBoardKind kind, std::function<void(OnlineBoard)> done) override {
        inner_->loadOnlineBoard(kind, std::move(done));
    }
    void settleBeforeExit(double maxSeconds) override { inner_->settleBeforeExit(maxSeconds); }
    // Lends the pointer without giving up ownership: it is valid only as long as this wrapper
    // lives.
    const GamesServices* forwardsTo() const override { return inner_.get(); }

protected:
    GamesServices& inner() { return *inner_; }

private:
    std::unique_ptr<GamesServices> inner_;
};

}  // namespace engine
