// The window procedure: every message routed by its kind and the phase.
#include "champions/completion.h"
#include "champions/records.h"
#include "champions/statistics.h"
#include "champions/view.h"
#include "drawing/board.h"
#include "game/play.h"
#include "game/state.h"
#include "shell/app.h"

namespace qo {

namespace {

// Turns the window's messages into actions, with game.phase deciding what a given input means.
// WindowProcedure passes Enter, clicks and menu commands to OnEnter, OnLeftButton and OnCommand,
// and these start a game, open or close a view, confirm a name or quit. The helpers share the
// global game and set its phase as they move between views, so the next message is judged by the
// phase the last one left.
void QuitProgram() {
  ReleaseResources();
  win::PostQuitMessage(0);
}

void ReturnToPlay() {
  game.phase = PhasePlaying;
  RedrawBoard();
}

void ConfirmName() {
  // Without a typed character nothing is stored and the phase stays at name entry, so Enter or a
  // click has no effect.
  if (game.pendingNameLength <= 0) return;
  RedrawBoard();
  StoreRecord();
  // This phase differs from PhaseChampions in how the table closes: the next Enter starts a new
  // game, as there is no running one to go back to.
  game.phase = PhaseRecordSaved;
  ShowChampions(game.currentLevel);
  PresentFrame();
}

void SelectLevel(Level level) {
  // Indexed by Level, so the order has to follow that type's values from 0 up.
  constexpr unsigned items[] = {CommandLittle, CommandMedium, CommandGreatest};
  for (int other = 0; other < LevelCount; ++other) {
    if (other != level) win::CheckMenuItem(game.mainMenu, items[other], false);
  }
  win::CheckMenuItem(game.mainMenu, items[level], true);
  game.currentLevel = level;
  // Choosing the level already in use starts a new game as well.
  StartGame();
}

// The statistics view closes back to the game it was opened from, or, after
// a finished game, to a new one.
void CloseStatistics() {
  if (game.statisticsFromPlay) {
    ReturnToPlay();
  } else {
    StartGame();
  }
}

void OpenStatistics() {
  // Statistics itself is among the refused phases. Opening it again from there would clear the
  // flag below, and closing it would then abandon the running game.
  if (game.phase != PhasePlaying && game.phase != PhaseGameOver && game.phase != PhaseRecordSaved) {
    return;
  }
  // Has to be read before the phase changes below.
  game.statisticsFromPlay = game.phase == PhasePlaying;
  LoadStatistics();
  game.phase = PhaseStatistics;
  ShowStatistics(game.currentLevel);
  PresentFrame();
}

void OnEnter() {
  switch (game.phase) {
    case PhaseStatistics:
      CloseStatistics();
      break;
    case PhasePlaying:
    case PhaseAbout:
    case PhaseChampions:
      ReturnToPlay();
      break;
    case PhaseGameOver:
    case PhaseRecordSaved:
      StartGame();
      break;
    case PhaseNameEntry:
      ConfirmName();
      break;
    default:
      break;
  }
}

void OnLeftButton(int x, int y) {
  switch (game.phase) {
    case PhaseGameOver:
      StartGame();
      return;
    case PhaseNameEntry:
      ConfirmName();
      return;
    case PhaseStatistics:
      // A click that hits no tab closes the view.
      if (!ClickStatisticsTab(x, y)) CloseStatistics();
      return;
    case PhaseChampions:
    case PhaseRecordSaved:
      if (ClickLevelTab(x, y)) return;
      // Off the tabs, a table shown after a saved record leads to a new game, while one opened
      // from the menu falls through to ReturnToPlay.
      if (game.phase == PhaseRecordSaved) {
        StartGame();
        return;
      }
      break;
    default:
      break;
  }
  if (game.phase != PhasePlaying) {
    ReturnToPlay();
    return;
  }
  PlayClick(x, y);
}

// The identifier is the whole first parameter.
void OnCommand(win::WParam id) {
  switch (id) {
    case CommandNew:
      StartGame();
      break;
    case CommandLittle:
      SelectLevel(LevelLittle);
      break;
    case CommandMedium:
      SelectLevel(LevelMedium);
      break;
    case CommandGreatest:
      SelectLevel(LevelGreatest);
      break;
    case CommandExit:
      QuitProgram();
      break;
    case CommandChampions:
      // Opens during play alone, so closing the table has a running game to return to.
      if (game.phase == PhasePlaying) {
        ShowChampions(game.currentLevel);
        game.phase = PhaseChampions;
        PresentFrame();
      }
      break;
    case CommandStatistics:
      OpenStatistics();
      break;
    case CommandAbout:
      if (game.phase == PhasePlaying) {
        game.phase = PhaseAbout;
        ShowAbout();
      }
      break;
    default:
      break;
  }
}

}  // namespace

std::int32_t WindowProcedure(win::Window window, unsigned message, win::WParam wParam,
                             win::LParam lParam) {
  switch (message) {
    case win::WM_DESTROY:
      QuitProgram();
      return 0;
    case win::WM_PAINT:
      PresentFrame();
      win::ValidateRect(window);
      return 0;
    case win::WM_KEYDOWN:
      if (wParam == win::VK_ESCAPE) {
        QuitProgram();
      } else if (wParam == win::VK_RETURN) {
        OnEnter();
      } else if (wParam == win::VK_BACK) {
        EraseNameChar();
      }
      return 0;
    case win::WM_CHAR:
      TypeNameChar(wParam);
      return 0;
    case win::WM_COMMAND:
      OnCommand(wParam);
      return 0;
    case win::WM_TIMER:
      if (wParam == SecondsTimer) {
        ++game.elapsedSeconds;
        PresentFrame();
      } else if (wParam == CaretTimer) {
        BlinkCaret();
      }
      return 0;
    case win::WM_LBUTTONDOWN: {
      const auto position = static_cast<std::uint32_t>(lParam);
      // The low 16 bits are x and the high 16 bits y: 0x00140032 is the point (50, 20). The
      // unsigned type keeps the shift from dragging in a sign.
      OnLeftButton(static_cast<int>(position & 0xFFFF), static_cast<int>(position >> 16));
      return 0;
    }
    default:
      return win::DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace qo
