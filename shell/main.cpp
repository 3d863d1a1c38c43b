// Start-up, the main loop, starting a game and shutdown.
#include "champions/champions_file.h"
#include "drawing/board.h"
#include "drawing/resources.h"
#include "game/deal.h"
#include "game/layout.h"
#include "game/state.h"
#include "shell/app.h"

namespace qo {

namespace {

constexpr unsigned SecondsPeriodMs = 1000;
constexpr unsigned CaretPeriodMs = 400;

}  // namespace

bool StartUp(int showState) {
  CreateFixedBrushes();
  win::WindowClass windowClass;
  windowClass.procedure = &WindowProcedure;
  windowClass.icon = win::LoadIconA("A15");
  windowClass.smallIcon = win::LoadIconA("A16");
  windowClass.cursor = win::LoadCursorA("FISH");
  windowClass.background = game.blackBrush;
  windowClass.menuName = "MENU";
  windowClass.className = WindowClassName;
  if (!win::RegisterClassExA(windowClass)) return false;

  const int screenWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
  const int screenHeight = win::GetSystemMetrics(win::SM_CYSCREEN);
  // Grown for the sizing frame while the window gets the fixed frame, one
  // pixel per side thinner: 479 x 379 becomes a client area of 481 x 381.
  win::Rect rect{0, 0, BoardWidth - 2, BoardHeight + 18};
  win::AdjustWindowRect(&rect, win::WindowStyle::Sizing, true);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  game.mainWindow = win::CreateWindowExA(WindowClassName, WindowCaption, win::WindowStyle::Fixed,
                                         (screenWidth - width) / 2,
                                         (screenHeight - height) / 2 - 10, width, height);
  game.mainMenu = win::GetMenu(game.mainWindow);
  win::ShowWindow(game.mainWindow, showState);
  // The medium level, or the level of a board chosen by its name.
  constexpr unsigned levelItems[] = {CommandLittle, CommandMedium, CommandGreatest};
  win::CheckMenuItem(game.mainMenu, levelItems[game.currentLevel], true);
  CreateDrawingResources(game.mainWindow);
  LoadChampions();
  StartGame();
  return true;
}

int RunMainLoop() {
  win::Msg msg;
  while (win::GetMessageA(&msg)) {
    win::TranslateMessage(&msg);
    win::DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

int QoMain(int showState) {
  if (!StartUp(showState)) return 0;
  return RunMainLoop();
}

void StartGame() {
  DealGame();
  LayOutBoard();
  game.phase = PhasePlaying;
  const int best = EntryTime(game.championTable[static_cast<std::size_t>(game.currentLevel)][0]);
  game.bestTime = {best, best, best};
  // The strip below the board takes the button face at once; what falls
  // outside the client area is clipped.
  gfx::Dc dc = gfx::GetDC(game.mainWindow);
  gfx::SelectObject(dc, game.faceBrush);
  gfx::SelectObject(dc, game.facePen);
  gfx::Rectangle(dc, 0, BoardHeight + 1, BoardWidth + 1, BoardHeight + 21);
  gfx::ReleaseDC(game.mainWindow, dc);
  PaintNewBoard();
  // The board is on the screen whole: the splits count from here.
  game.boardShownAt = win::TickCount();
  win::SetTimer(game.mainWindow, SecondsTimer, SecondsPeriodMs);
  win::SetTimer(game.mainWindow, CaretTimer, CaretPeriodMs);
}

// The caret timer is left running: the quit request that follows is taken
// ahead of any tick, so no blink reaches the deleted objects, and when the
// window is destroyed its timers go with it.
void ReleaseResources() {
  ReleaseDrawingResources();
  win::KillTimer(game.mainWindow, SecondsTimer);
  ReleaseCanvasBitmaps();
}

}  // namespace qo
