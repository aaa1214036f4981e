#pragma once
/// The process-wide model of play: the game state, the run's score, the bonus balance and the
/// level that follows from the score. Driven by the controller and the gameplay layer.

namespace game {

enum class GameStates { Start = 0, Playing = 1, Pause = 2, GameOver = 3 };

class ApplicationModel {
public:
    ApplicationModel() = delete;

    static int score;
    static int bonusScore;
    static int level;

    /// Adds to the score and updates the level; true exactly when the level went up. The
    /// score stops at INT_MAX.
    static bool addScore(int addScore);
    /// Adds to the bonus balance, which stops at INT_MAX (or INT_MIN): a balance loaded from
    /// the preference file may hold any value.
    static void addBonus(int bonus);
    static void SetState2Start();
    static void SetState2Playing();
    static void SetState2GamePause();
    static void SetState2GameOver();
    static bool isPlayingState();
    static bool isGameOverState();
    static void RetryGame();

    static GameStates state() { return CurrentGameState; }
    /// Back to the zero values of process start-up (a fresh scene in the same process).
    static void resetForNewScene();

private:
    static int caculateLevel();
    static GameStates CurrentGameState;
};

}  // namespace game
