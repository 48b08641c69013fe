// The game-state store, the shared float variable and the number texts.
#include <cmath>
#include <limits>

#include "GameFlowFixture.h"
#include "core/NumberText.h"
#include "gameplay/Target.h"

namespace wreckroom::testing {
namespace {

// Drives the shared game-state store and the shared float score through a real runtime, then
// checks the two number conversions on their own. State tests subscribe to onGameStateChange, push
// states in and compare what subscribers heard with what the store holds. The stored-data tests
// run the same runtime over assets of their own, to tell values read from disk from values set at
// start-up. The number tests are plain tables that need no runtime.
class Store : public GameFlow {
 protected:
  std::vector<GameState> heard;
  void listen() {
    store().onGameStateChange.add([this](GameState s) { heard.push_back(s); });
  }
};

TEST_F(Store, AChangeIsStoredBeforeItIsAnnouncedAndTheCurrentStateAgainRaisesNothing) {
  SoGameStateManager& s = store();
  EXPECT_EQ(s.getGameState(), GameState::MainMenu);
  EXPECT_TRUE(s.isReal);
  GameState seen = GameState::MainMenu;
  // The handler reads the stored field, not its argument. Were the announcement made before the
  // store, seen would end as wait, the state before GameLose.
  s.onGameStateChange.add([&](GameState) { seen = s.gameState; });
  listen();
  s.UpdateGameState(GameState::wait);
  s.UpdateGameState(GameState::wait);
  s.UpdateGameState(GameState::GameLose);  // stored and announced like any other
  EXPECT_EQ(seen, GameState::GameLose);
  EXPECT_EQ(heard, (std::vector<GameState>{GameState::wait, GameState::GameLose}));
}

TEST_F(Store, RaiseEventAnnouncesWithoutStoring) {
  listen();
  store().RaiseEvent(GameState::round);
  EXPECT_EQ(store().gameState, GameState::MainMenu);
  EXPECT_EQ(heard, std::vector<GameState>{GameState::round});
}

TEST_F(Store, AFailingSubscriberDoesNotUndoTheChange) {
  store().onGameStateChange.add([](GameState) { throw std::runtime_error("handler failed"); });
  // The exception leaves UpdateGameState and reaches the caller, yet the new state is already
  // stored by then and stays.
  EXPECT_THROW(store().UpdateGameState(GameState::round), std::runtime_error);
  EXPECT_EQ(store().gameState, GameState::round);
}

// Shared assets whose stored data differ from the shipped ones.
struct StoredAssets {
  StoredAssets() {
    dir.write("shared/GameStateManager.json",
              R"({"type": "SoGameStateManager", "gameState": "round", "isReal": false})");
    dir.write("shared/DestructionScore.json", R"({"type": "FloatVariabelSO", "InitialValue": 12.5})");
  }
  TempDir dir;
};

// StoredAssets must stay the first base: bases are built in order, so both JSON files are written
// before GameFlow receives the directory path.
class StoredData : public StoredAssets, public GameFlow {
 protected:
  StoredData() : GameFlow(StoredAssets::dir.path()) {}
};

// The stored "round" is ignored while the stored isReal of false is kept, and 12.5 fills both
// InitialValue and RuntimeValue.
TEST_F(StoredData, TheStoreStartsInMainMenuWhateverItsDataSaysAndTheScoreAtItsInitialValue) {
  EXPECT_EQ(store().gameState, GameState::MainMenu);
  EXPECT_FALSE(store().isReal);
  EXPECT_FLOAT_EQ(score().InitialValue, 12.5f);
  EXPECT_FLOAT_EQ(score().RuntimeValue, 12.5f);
}

TEST_F(StoredData, EveryComponentSharesTheRunsOneScoreAndTheNextRunStartsFromTheStoredValue) {
  // A zombie loads the score by name at its creation: the instance everyone else has.
  auto& zombie = rt.createObject("Zombie").addComponent<Target>();
  ASSERT_EQ(zombie.destructionScore, &score());
  zombie.destructionScore->RuntimeValue = 40;  // as a hit adds its points
  EXPECT_FLOAT_EQ(score().RuntimeValue, 40);
  store().UpdateGameState(GameState::round);

  // The working values are not stored: the next run, a runtime of its own over the same data,
  // starts from the stored values again.
  testsupport::GameRuntime next(StoredAssets::dir.path());
  EXPECT_FLOAT_EQ(next.rt.assets().load<FloatVariabelSO>(kDestructionScoreAsset).RuntimeValue, 12.5f);
  EXPECT_EQ(next.rt.assets().load<SoGameStateManager>(kGameStateManagerAsset).gameState, GameState::MainMenu);
  EXPECT_FALSE(next.rt.assets().load<SoGameStateManager>(kGameStateManagerAsset).isReal);
}

TEST(NumberText, GeneralFormatOfSinglePrecisionNumbers) {
  // Seven significant digits are the limit: 1234567 stays plain, while 12345678 is rounded to
  // 1.234568E+07. Small numbers turn to exponents between 0.0001 and 1E-05, and negative zero
  // loses its sign.
  const std::pair<float, const char*> cases[] = {{87.9f, "87.9"},
                                                 {-12.5f, "-12.5"},
                                                 {0, "0"},
                                                 {-0.0f, "0"},
                                                 {100, "100"},
                                                 {0.1f, "0.1"},
                                                 {1e-5f, "1E-05"},
                                                 {0.0001f, "0.0001"},
                                                 {1234567, "1234567"},
                                                 {12345678, "1.234568E+07"},
                                                 {1.0f / 3, "0.3333333"},
                                                 {std::numeric_limits<float>::infinity(), "Infinity"},
                                                 {std::nanf(""), "NaN"}};
  for (auto [v, text] : cases) EXPECT_EQ(generalText(v), text) << v;
}

TEST(NumberText, TruncationTowardZeroSaturatesOutsideTheRange) {
  // The fraction is dropped, so -0.99 gives 0 and not -1; 3e9 clamps to the largest value and NaN
  // gives 0. The smallest value is written as a subtraction because 2147483648 does not fit an
  // int.
  const std::pair<float, std::int32_t> cases[] = {
      {87.9f, 87}, {-12.5f, -12}, {-0.99f, 0}, {3e9f, 2147483647}, {-3e9f, -2147483647 - 1}, {std::nanf(""), 0}};
  for (auto [v, want] : cases) EXPECT_EQ(truncateToInt32(v), want) << v;
}

}  // namespace
}  // namespace wreckroom::testing
