// Random message sequences against a small model of the phases. Each
// sequence starts the game on a champions file of its own and then feeds
// the window procedure, through the headless queue, a seeded mix of every
// kind of message: clicks anywhere (off the client area, on every tile, on
// the tile sought, on the level tabs), keys, characters 0 to 255, every menu
// identifier and unknown ones, both timers and unknown ones, real timer
// ticks, paints, other messages, the close box and WM_DESTROY. After every
// step the model's prediction and the invariants are checked; the first
// failure stops the sequence and prints its seed, which QO_MODEL_SEED=<seed>
// replays alone.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../champions/champions_test_support.h"
#include "../shell/game_fixture.h"
#include "champions/champions_file.h"
#include "drawing/software/surface.h"

namespace qo::test {
namespace {

const char* PhaseName(Phase phase) {
  switch (phase) {
    case PhasePlaying:
      return "Playing";
    case PhaseAbout:
      return "About";
    case PhaseChampions:
      return "Champions";
    case PhaseGameOver:
      return "GameOver";
    case PhaseNameEntry:
      return "NameEntry";
    case PhaseRecordSaved:
      return "RecordSaved";
    default:
      return "none";
  }
}
constexpr Phase allPhases[] = {PhasePlaying,  PhaseAbout,     PhaseChampions,
                               PhaseGameOver, PhaseNameEntry, PhaseRecordSaved};

// The edges of the transition table; a new game and the end of the program
// are counted per phase they leave.
std::vector<std::string> AllEdges() {
  std::vector<std::string> edges;
  for (Phase p : allPhases) edges.push_back(std::string(PhaseName(p)) + " -new game-> Playing");
  edges.insert(
      edges.end(),
      {"Playing -About-> About", "Playing -Champions-> Champions",
       "Playing -completed, ranks-> NameEntry", "Playing -completed, no rank-> GameOver",
       "About -Enter or click-> Playing", "Champions -Enter or click off the tabs-> Playing",
       "Champions -tab-> Champions", "NameEntry -name confirmed-> RecordSaved",
       "RecordSaved -own tab-> RecordSaved", "RecordSaved -other tab-> Champions"});
  for (Phase p : allPhases) edges.push_back(std::string(PhaseName(p)) + " -quit-> end");
  return edges;
}

bool IsNameCode(unsigned c) { return (c >= 48 && c <= 57) || (c >= 65 && c <= 122) || c >= 192; }

int TimeOf(const ChampionEntry& e) {
  return (e.fields[11] - 48) * 100 + (e.fields[12] - 48) * 10 + (e.fields[13] - 48);
}

// The level tab under (x, y), strictly inside, or -1.
int TabAt(int x, int y) {
  for (int tab = 0; tab < LevelCount; ++tab) {
    if (BoardWidth - 222 + 42 * tab < x && x < BoardWidth - 182 + 42 * tab && 28 < y && y < 58)
      return tab;
  }
  return -1;
}

// What the model keeps: the phase and everything the tables decide.
struct Model {
  Phase phase = PhasePlaying;
  int level = LevelMedium;
  bool clockRunning = true;
  int nextNumber = 1;
  int elapsed = 0;
  std::vector<int> name;
  ChampionTable table{};
  int recordRank = RanksPerLevel;
  bool ended = false;
  std::string edge;  // the table edge the last step took, if any

  int Count() const { return levelCellCount[static_cast<std::size_t>(level)]; }
  void NewGame() {
    edge = std::string(PhaseName(phase)) + " -new game-> Playing";
    phase = PhasePlaying;
    clockRunning = true;
    nextNumber = 1;
    elapsed = 0;
  }
  void Quit() {
    edge = std::string(PhaseName(phase)) + " -quit-> end";
    ended = true;
    clockRunning = false;
  }
  void Confirm() {
    if (name.empty()) return;
    auto& entries = table[static_cast<std::size_t>(level)];
    for (int j = RanksPerLevel - 1; j > recordRank; --j) entries[j] = entries[j - 1];
    ChampionEntry entry;
    for (std::size_t i = 0; i < name.size(); ++i) entry.fields[i] = name[i];
    entry.fields[11] = 48 + elapsed / 100;
    entry.fields[12] = 48 + elapsed / 10 % 10;
    entry.fields[13] = 48 + elapsed % 10;
    entries[static_cast<std::size_t>(recordRank)] = entry;
    edge = "NameEntry -name confirmed-> RecordSaved";
    phase = PhaseRecordSaved;
  }
  void Enter() {
    switch (phase) {
      case PhasePlaying:
        break;
      case PhaseAbout:
        edge = "About -Enter or click-> Playing";
        phase = PhasePlaying;
        break;
      case PhaseChampions:
        edge = "Champions -Enter or click off the tabs-> Playing";
        phase = PhasePlaying;
        break;
      case PhaseGameOver:
      case PhaseRecordSaved:
        NewGame();
        break;
      case PhaseNameEntry:
        Confirm();
        break;
      default:
        break;
    }
  }
  void Click(int x, int y, const Board& board) {
    const int tab = TabAt(x, y);
    switch (phase) {
      case PhaseGameOver:
        NewGame();
        return;
      case PhaseNameEntry:
        Confirm();
        return;
      case PhaseChampions:
        if (tab >= 0) {
          edge = "Champions -tab-> Champions";
        } else {
          Enter();
        }
        return;
      case PhaseRecordSaved:
        if (tab == level) {
          edge = "RecordSaved -own tab-> RecordSaved";
        } else if (tab >= 0) {
          edge = "RecordSaved -other tab-> Champions";
          phase = PhaseChampions;
        } else {
          NewGame();
        }
        return;
      case PhaseAbout:
        Enter();
        return;
      default:
        break;
    }
    for (int i = 0; i < Count(); ++i) {
      const Tile& t = board[static_cast<std::size_t>(i)];
      if (!(t.tileLeft < x && x < t.tileLeft + t.tileWidth && t.tileTop < y &&
            y < t.tileTop + t.tileHeight))
        continue;
      if (t.tileNumber > nextNumber) {
        ++elapsed;
      } else if (t.tileNumber == nextNumber && ++nextNumber > Count()) {
        clockRunning = false;
        phase = PhaseGameOver;
        edge = "Playing -completed, no rank-> GameOver";
        for (int r = 0; r < RanksPerLevel; ++r) {
          if (elapsed < 999 && elapsed < TimeOf(table[static_cast<std::size_t>(level)][r])) {
            recordRank = r;
            phase = PhaseNameEntry;
            edge = "Playing -completed, ranks-> NameEntry";
            break;
          }
        }
      }
      return;
    }
  }
  void Command(unsigned id) {
    switch (id) {
      case CommandNew:
        NewGame();
        break;
      case CommandLittle:
      case CommandMedium:
      case CommandGreatest:
        level = static_cast<int>(id - CommandLittle);
        NewGame();
        break;
      case CommandExit:
        Quit();
        break;
      case CommandChampions:
        if (phase == PhasePlaying) {
          edge = "Playing -Champions-> Champions";
          phase = PhaseChampions;
        }
        break;
      case CommandAbout:
        if (phase == PhasePlaying) {
          edge = "Playing -About-> About";
          phase = PhaseAbout;
        }
        break;
      default:
        break;
    }
  }
};

// A starting file per sequence: none, or levels that are empty or full of
// short times (so that finished games both rank and miss).
std::optional<ChampionTable> StartingTable(std::mt19937& rng) {
  if (rng() % 4 == 0) return std::nullopt;
  ChampionTable table = DefaultChampionTable();
  for (auto& level : table) {
    const auto kind = rng() % 3;  // empty, all times below 3 s, times up to about 20 s
    if (kind == 0) continue;
    int time = static_cast<int>(rng() % 3);
    for (auto& entry : level) {
      if (kind == 2) time += static_cast<int>(rng() % 3);
      entry = MakeEntry(std::string(1 + rng() % 11, static_cast<char>('a' + rng() % 26)), time);
    }
  }
  return table;
}

struct Figures {
  long sequences = 0, steps = 0, quits = 0;
  std::map<std::string, long> phaseVisits, edgeVisits, kindVisits;
};

class MessageModelTest : public GameTest {
 protected:
  // Runs one sequence; false (with a message) at the first failure.
  bool RunSequence(std::uint32_t seed, int maxSteps, Figures& figures, std::string* failure);
};

bool MessageModelTest::RunSequence(std::uint32_t seed, int maxSteps, Figures& figures,
                                   std::string* failure) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  FixSeed(static_cast<std::uint32_t>(pick(1000)));
  ResetGameState();
  hl::Reset();
  std::filesystem::remove(ChampionsFileName);
  Model model;
  model.table = DefaultChampionTable();
  if (const auto table = StartingTable(rng)) {
    WriteChampionsFile(ChampionsFileName, *table, fileKeyTable);
    model.table = *table;
  }
  // Objects other tests of this process left behind are not this game's.
  const gfx::sw::LiveObjects base = gfx::sw::CountLiveObjects();
  if (!StartUp(1)) {
    *failure = "start-up failed";
    return false;
  }
  Pump();
  ++figures.sequences;

  for (int step = 0; step < maxSteps && !model.ended; ++step) {
    const Phase before = game.phase;
    const Board board = game.board;
    const auto secondsTimer = hl::FindTimer(game.mainWindow, SecondsTimer);
    const int presentsBefore = hl::Presents();
    const int caretBefore = game.caretSign;
    model.edge.clear();
    ++figures.phaseVisits[PhaseName(before)];
    std::ostringstream what;

    // Choose and inject one message; the model takes the same step.
    int roll = pick(10000);
    // A result is left at once by most messages: the ends get more weight
    // there, so that every phase is seen to end the program.
    if ((before == PhaseGameOver && pick(4) == 0) || (before == PhaseRecordSaved && pick(10) == 0))
      roll = 9960 + pick(40);
    // And clicks on a champions panel go to its tabs more often.
    if ((before == PhaseChampions || before == PhaseRecordSaved) && roll < 4600 && pick(2) == 0)
      roll = 3800;
    const char* kind = nullptr;
    if (roll < 2200) {
      kind = "click on the tile sought";
      int x = 600, y = 10;
      for (int i = 0; i < TileCount(); ++i) {
        const Tile& t = board[static_cast<std::size_t>(i)];
        if (t.tileNumber == game.nextNumber) {
          x = t.tileLeft + 1 + pick(t.tileWidth - 1);
          y = t.tileTop + 1 + pick(t.tileHeight - 1);
        }
      }
      what << "click " << x << "," << y;
      hl::Click(x, y);
      model.Click(x, y, board);
    } else if (roll < 3000) {
      kind = "click on a tile";
      const Tile& t = board[static_cast<std::size_t>(pick(TileCount()))];
      // Edges included: the outline columns and rows that do not count.
      const int x = t.tileLeft + pick(t.tileWidth + 1), y = t.tileTop + pick(t.tileHeight + 1);
      what << "click " << x << "," << y;
      hl::Click(x, y);
      model.Click(x, y, board);
    } else if (roll < 3800) {
      kind = "click in the client area";
      const int x = pick(ClientWidth), y = pick(ClientHeight);
      what << "click " << x << "," << y;
      hl::Click(x, y);
      model.Click(x, y, board);
    } else if (roll < 4300) {
      kind = "click on a tab";
      const int tab = pick(3);
      const int x = BoardWidth - 222 + 42 * tab + pick(41), y = 28 + pick(31);
      what << "click " << x << "," << y;
      hl::Click(x, y);
      model.Click(x, y, board);
    } else if (roll < 4600) {
      kind = "click outside the client area";
      const bool right = pick(2) == 0;
      const int x = right ? ClientWidth + pick(65536 - ClientWidth) : pick(65536);
      const int y = right ? pick(65536) : ClientHeight + pick(65536 - ClientHeight);
      what << "click " << x << "," << y;
      hl::Click(x, y);
      model.Click(x, y, board);
    } else if (roll < 5400) {
      kind = "Enter";
      what << "Enter";
      hl::KeyDown(win::VK_RETURN);
      model.Enter();
    } else if (roll < 5700) {
      kind = "Backspace";
      what << "Backspace";
      hl::KeyDown(win::VK_BACK);
      if (model.phase == PhaseNameEntry && !model.name.empty()) model.name.pop_back();
    } else if (roll < 6000) {
      kind = "other key";
      unsigned key = static_cast<unsigned>(pick(256));
      if (key == win::VK_ESCAPE || key == win::VK_RETURN || key == win::VK_BACK) key = 0x41;
      what << "key " << key;
      hl::KeyDown(key);
    } else if (roll < 7200) {
      kind = "character";
      // Name entry gets more of them, so that names fill up.
      const unsigned code = static_cast<unsigned>(pick(2) == 0 ? 65 + pick(26) : pick(256));
      what << "char " << code;
      hl::Char(code);
      if (model.phase == PhaseNameEntry && model.name.size() < NameLength && IsNameCode(code))
        model.name.push_back(static_cast<int>(code));
    } else if (roll < 8000) {
      kind = "menu command";
      constexpr unsigned ids[] = {CommandNew,
                                  CommandChampions,
                                  CommandSeparator,
                                  CommandLittle,
                                  CommandMedium,
                                  CommandGreatest,
                                  CommandAbout,
                                  CommandChampions,
                                  CommandAbout,
                                  CommandLittle,
                                  0,
                                  12345,
                                  0x10000 + 10001,
                                  0xFFFFFFFFu};
      const unsigned id = ids[pick(static_cast<int>(std::size(ids)))];
      what << "command " << id;
      hl::Command(id);
      model.Command(id);
    } else if (roll < 8500) {
      kind = "WM_TIMER";
      constexpr unsigned ids[] = {SecondsTimer, CaretTimer, 0, 3, 1000, 0xFFFFFFFFu};
      const unsigned id = ids[pick(static_cast<int>(std::size(ids)))];
      what << "WM_TIMER " << id;
      hl::Input(win::WM_TIMER, id);
      if (id == SecondsTimer) ++model.elapsed;
    } else if (roll < 9000) {
      kind = "time passing";
      const int ms = 1 + pick(2500);
      what << "run " << ms << " ms";
      if (model.clockRunning && secondsTimer && secondsTimer->deadline <= hl::Now() + ms)
        model.elapsed += 1 + static_cast<int>((hl::Now() + ms - secondsTimer->deadline) / 1000);
      hl::RunFor(ms);
    } else if (roll < 9300) {
      kind = "paint";
      what << "paint";
      if (pick(2) == 0) {
        hl::Invalidate();
      } else {
        hl::Input(win::WM_PAINT);
      }
    } else if (roll < 9960) {
      kind = "other message";
      constexpr unsigned messages[] = {win::WM_MOUSEMOVE, win::WM_LBUTTONUP,  win::WM_RBUTTONDOWN,
                                       win::WM_KEYUP,     win::WM_ERASEBKGND, 0x0400};
      const unsigned message = messages[pick(static_cast<int>(std::size(messages)))];
      what << "message " << message;
      hl::Input(message, static_cast<win::WParam>(pick(65536)),
                hl::ClickLParam(pick(500), pick(400)));
    } else if (roll < 9970) {
      kind = "Exit";
      what << "Exit";
      hl::Command(CommandExit);
      model.Quit();
    } else if (roll < 9980) {
      kind = "close box";
      what << "close box";
      hl::Close();
      model.Quit();
    } else if (roll < 9990) {
      kind = "WM_DESTROY";
      what << "WM_DESTROY";
      hl::Input(win::WM_DESTROY);
      model.Quit();
    } else {
      kind = "Escape";
      what << "Escape";
      hl::KeyDown(win::VK_ESCAPE);
      model.Quit();
    }
    ++figures.kindVisits[kind];
    ++figures.steps;
    // A tick and a paint queued behind the end must never be handled.
    const int timersBefore = hl::DispatchCount(win::WM_TIMER);
    const int paintsBefore = hl::DispatchCount(win::WM_PAINT);
    if (model.ended) {
      hl::Input(win::WM_TIMER, CaretTimer);
      hl::Input(win::WM_PAINT);
    }
    const bool quit = hl::PumpMessages();

    // The checks.
    std::ostringstream bad;
    if (quit != model.ended) bad << "quit " << quit << ", model " << model.ended << "; ";
    if (model.ended) {
      if (hl::QuitRequests() != 1) bad << hl::QuitRequests() << " quit requests; ";
      if (hl::Presents() != presentsBefore) bad << "drawn after ReleaseResources; ";
      if (hl::DispatchCount(win::WM_TIMER) != timersBefore ||
          hl::DispatchCount(win::WM_PAINT) != paintsBefore)
        bad << "handled after ReleaseResources; ";
      if (hl::FindTimer(game.mainWindow, SecondsTimer)) bad << "clock left running; ";
      const gfx::sw::LiveObjects live = gfx::sw::CountLiveObjects();
      if (live.dcs != base.dcs || live.brushes != base.brushes || live.pens != base.pens ||
          live.fonts != base.fonts || live.bitmaps != base.bitmaps)
        bad << "objects alive after the end: " << live.dcs << " dcs, " << live.brushes
            << " brushes, " << live.pens << " pens, " << live.fonts << " fonts, " << live.bitmaps
            << " bitmaps more than before start-up; ";
    } else {
      if (game.phase != model.phase)
        bad << "phase " << PhaseName(game.phase) << ", model " << PhaseName(model.phase) << "; ";
      if (game.currentLevel != model.level) bad << "level; ";
      for (int l = 0; l < LevelCount; ++l) {
        if (hl::IsChecked(CommandLittle + static_cast<unsigned>(l)) != (l == model.level))
          bad << "check mark of level " << l << "; ";
      }
      if (game.nextNumber < 1 || game.nextNumber > TileCount() + 1 ||
          game.nextNumber != model.nextNumber)
        bad << "nextNumber " << game.nextNumber << ", model " << model.nextNumber << "; ";
      if (game.elapsedSeconds != model.elapsed)
        bad << "elapsedSeconds " << game.elapsedSeconds << ", model " << model.elapsed << "; ";
      if (hl::FindTimer(game.mainWindow, SecondsTimer).has_value() != model.clockRunning)
        bad << "clock running " << !model.clockRunning << ", model " << model.clockRunning << "; ";
      if (!hl::FindTimer(game.mainWindow, CaretTimer)) bad << "caret timer stopped; ";
      if (game.pendingNameLength < 0 || game.pendingNameLength > NameLength ||
          game.pendingNameLength != static_cast<int>(model.name.size())) {
        bad << "pendingNameLength " << game.pendingNameLength << "; ";
      } else {
        for (int i = 0; i < NameLength; ++i) {
          const int code = game.pendingName[static_cast<std::size_t>(i)];
          const bool typed = i < game.pendingNameLength;
          if ((typed && (!IsNameCode(static_cast<unsigned>(code)) || code != model.name[i])) ||
              (!typed && code != 0))
            bad << "pendingName[" << i << "] " << code << "; ";
        }
      }
      if (game.championTable != model.table) bad << "table differs from the model; ";
      for (const auto& level : game.championTable) {
        for (int r = 1; r < RanksPerLevel; ++r) {
          if (TimeOf(level[r]) < TimeOf(level[r - 1])) bad << "level out of order; ";
        }
      }
      ChampionTable onDisk{};
      if (ReadChampionsFile(ChampionsFileName, fileKeyTable, &onDisk)) {
        if (onDisk != game.championTable) bad << "the file loads to another table; ";
      } else if (game.championTable != DefaultChampionTable()) {
        bad << "no loadable file behind a stored record; ";
      }
      if (hl::PumpLimitReached()) bad << "pump limit; ";
    }
    // Phase changes only along the table's edges.
    if (!model.ended && game.phase != before && model.edge.empty())
      bad << "phase changed without an edge; ";
    if (model.ended && !model.edge.empty() && quit != model.ended) bad << "no end; ";
    if (!model.edge.empty()) ++figures.edgeVisits[model.edge];
    if (model.ended) ++figures.quits;
    if (game.caretSign != caretBefore && game.caretSign != -caretBefore) bad << "caretSign; ";

    if (!bad.str().empty()) {
      std::ostringstream message;
      message << "seed " << seed << ", step " << step << " (" << what.str() << " in "
              << PhaseName(before) << "): " << bad.str()
              << " -- replay with QO_MODEL_SEED=" << seed;
      *failure = message.str();
      return false;
    }
  }
  if (!model.ended) {
    hl::KeyDown(win::VK_ESCAPE);
    if (!hl::PumpMessages()) {
      *failure = "seed " + std::to_string(seed) + ": Escape did not end the program";
      return false;
    }
  }
  return true;
}

TEST_F(MessageModelTest, RandomSequencesFollowTheModel) {
#ifdef __SANITIZE_ADDRESS__
  constexpr int defaultSequences = 80;
#else
  constexpr int defaultSequences = 400;
#endif
  constexpr int maxSteps = 400;
  std::vector<std::uint32_t> seeds;
  if (const char* replay = std::getenv("QO_MODEL_SEED")) {
    seeds.push_back(static_cast<std::uint32_t>(std::strtoul(replay, nullptr, 10)));
  } else {
    for (int i = 1; i <= defaultSequences; ++i) seeds.push_back(static_cast<std::uint32_t>(i));
  }
  Figures figures;
  int failed = 0;
  for (std::uint32_t seed : seeds) {
    std::string failure;
    if (!RunSequence(seed, maxSteps, figures, &failure)) {
      ADD_FAILURE() << failure;
      std::printf("model failure: %s\n", failure.c_str());
      if (++failed == 5) break;
    }
  }
  std::printf("[ figures  ] model: %ld sequences, %ld steps, %ld ended by a quit\n",
              figures.sequences, figures.steps, figures.quits);
  std::printf("[ figures  ] phase visits:");
  for (const auto& [phase, n] : figures.phaseVisits) std::printf(" %s %ld", phase.c_str(), n);
  std::printf("\n[ figures  ] message kinds:");
  for (const auto& [kind, n] : figures.kindVisits) std::printf(" %s %ld;", kind.c_str(), n);
  std::printf("\n[ figures  ] edges:\n");
  int missed = 0;
  for (const std::string& edge : AllEdges()) {
    const long n = figures.edgeVisits.count(edge) ? figures.edgeVisits.at(edge) : 0;
    std::printf("  %-50s %ld\n", edge.c_str(), n);
    if (n == 0) ++missed;
  }
  for (const auto& [edge, n] : figures.edgeVisits) {
    bool known = false;
    for (const std::string& e : AllEdges()) known = known || e == edge;
    EXPECT_TRUE(known) << edge;
  }
  if (seeds.size() > 1) {
    EXPECT_EQ(missed, 0) << "edges never taken";
  }
}

}  // namespace
}  // namespace qo::test
