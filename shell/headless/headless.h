// The headless backend of the window layer (shell/win.h): one in-memory
// window for tests and tools, set up, driven and read back through this
// header. Nothing is shown on a screen and nothing blocks.
//
// Implements:
//   - classes, with a record of what each was registered with; one window at
//     a time, its menu from the menu table (or a test's lookup), its client
//     area as pixels the drawing layer paints and tests read;
//   - the shared message queue (shell/portable/message_queue.h) and its
//     rules, with input injected by the calls below, on a test clock that
//     moves only through AdvanceClock and RunFor;
//   - destruction through DefWindowProcA on WM_CLOSE: WM_DESTROY while the
//     window still exists, then its timers, queued messages and paint go.
// Leaves out, or does otherwise than the platform:
//   - a starved GetMessageA does not wait: it calls the idle handler, and
//     without one returns false with a WM_QUIT of StarvedExitCode;
//   - no keyboard: a key press carries the character it types in its
//     lParam (KeyDown), and TranslateMessage types that, else Return,
//     Backspace and Escape as every backend does;
//   - no menu tracking (a choice is injected as WM_COMMAND), no frame, no
//     moving, no screen; the screen size is the test's (1024 x 768 first);
//   - icons and cursors are their names only; the client area starts black
//     (0), not erased with the class brush;
//   - DefWindowProcA acts on WM_CLOSE and WM_PAINT (valid) only and answers
//     0 to the rest, WM_ERASEBKGND included; calls on a window that is not
//     alive do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "drawing/software/surface.h"
#include "shell/portable/frame.h"
#include "shell/portable/message_queue.h"
#include "shell/win.h"

namespace win::headless {

// The frame AdjustWindowRect and CreateWindowExA agree on, and the shortest
// timer period.
using frame::CaptionHeight;
using frame::FixedFrame;
using frame::MenuBarHeight;
using frame::SizingFrame;
using portable::MinimumTimerPeriod;

inline constexpr int DefaultScreenWidth = 1024;
inline constexpr int DefaultScreenHeight = 768;

// The wParam of the WM_QUIT that GetMessageA returns when starved.
inline constexpr int StarvedExitCode = -7777;

// Everything back to fresh: no classes, no window, empty queues, no quit
// request, no paint pending, no timers, clock at 0, counters at 0, screen
// 1024 x 768, registration allowed, no idle handler, the default menu lookup.
void Reset();

// ---- Set-up -----------------------------------------------------------

void SetScreenSize(int width, int height);
// While set, every RegisterClassExA fails.
void SetRegisterClassFails(bool fails);

// How CreateWindowExA finds the menu named in the class. The default is
// win::FindMenuResource when the resources' menu table (qo_resources_menu)
// is part of the build, and no lookup otherwise. A class that names a menu the lookup does not find
// (or with no lookup) gets an empty menu bar, so the client area is unchanged.
using MenuLookup = const MenuTemplate* (*)(const char* name);
void SetMenuLookup(MenuLookup lookup);
MenuLookup DefaultMenuLookup();

// Called when the queue is starved; returns true when it may have produced
// something (injected a message, advanced the clock) and the lookup should
// run again. Null removes it.
using IdleHandler = std::function<bool()>;
void SetIdleHandler(IdleHandler handler);

// ---- What the game created ----------------------------------------------

struct ClassRecord {
  std::string className;
  WindowProcedureFn procedure = nullptr;
  std::string icon;  // names given to LoadIconA, "" for none
  std::string smallIcon;
  std::string cursor;  // name given to LoadCursorA, "" for none
  gfx::Brush background = nullptr;
  bool hasMenu = false;
  std::string menuName;
};
// The registered class of that name, or null.
const ClassRecord* FindClass(const char* className);

struct WindowRecord {
  Window handle = nullptr;
  std::string className;
  std::string caption;
  WindowStyle style = WindowStyle::Fixed;
  int x = 0;
  int y = 0;
  int width = 0;  // outer size, as passed to CreateWindowExA
  int height = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  bool shown = false;  // a ShowWindow with a state other than 0 (hide)
  int showState = 0;   // the last state passed to ShowWindow
  int showCalls = 0;
  bool destroyed = false;
};
// The window created since the last Reset (also after its destruction), or
// null. One window exists at a time: CreateWindowExA fails while it lives.
const WindowRecord* WindowState();

// The names handles were loaded by; "" for null or unknown handles.
std::string IconName(Icon icon);
std::string CursorName(Cursor cursor);

// ---- Client area ----------------------------------------------------------

// The client area's pixels, 0x00RRGGBB; empty when there is no live window.
gfx::sw::Surface ClientSurface();
// One pixel as 0x00RRGGBB, gfx::InvalidColour outside or with no window.
std::uint32_t Pixel(int x, int y);
// A copy of the whole client area, row by row.
std::vector<std::uint32_t> ClientPixels();
// Fills the client area (a new window's is 0), e.g. to see what was drawn.
void FillClient(std::uint32_t rgb);
// How many drawing contexts on the window were released: every ReleaseDC of
// a window context counts as a presented frame, whatever it drew.
int Presents();

// ---- Menu -------------------------------------------------------------------

struct MenuEntry {
  MenuItemKind kind = MenuItemKind::Command;
  std::string text;
  unsigned id = 0;
  bool checked = false;
};
// The items of the window's menu in template order; empty with no menu.
std::vector<MenuEntry> MenuEntries();
// The check mark of the first item with that identifier on the window's
// menu; nullopt when there is no such item.
std::optional<bool> IsChecked(unsigned commandId);

// ---- Injecting messages -----------------------------------------------------
// Each addresses the live window and returns false (and queues nothing) when
// there is none.

// Left-button press at client (x, y): WM_LBUTTONDOWN, wParam 1 (left button
// held), lParam = x in the low 16 bits, y in the high 16 bits.
bool Click(int x, int y);
// A key press, WM_KEYDOWN with the virtual-key code. `character`, 0 to 255,
// is the character the press produces: TranslateMessage then adds WM_CHAR with
// it. VK_RETURN, VK_BACK and VK_ESCAPE produce 13, 8 and 27 without one.
inline constexpr int NoCharacter = -1;
bool KeyDown(unsigned virtualKey, int character = NoCharacter);
bool KeyUp(unsigned virtualKey);
// WM_CHAR straight from the keyboard, as input.
bool Char(unsigned code);
// A menu choice: WM_COMMAND with the identifier as wParam, lParam 0.
bool Command(unsigned commandId);
// The close box: WM_CLOSE as input.
bool Close();
// Any message, queued as input / as a posted message.
bool Input(unsigned message, WParam wParam = 0, LParam lParam = 0);
bool Post(unsigned message, WParam wParam = 0, LParam lParam = 0);
// The window needs painting (as if uncovered): WM_PAINT until ValidateRect.
bool Invalidate();
bool PaintPending();

// The lParam values the helpers above use.
LParam ClickLParam(int x, int y);
// Headless key data: repeat count 1, the character in bits 16 to 23 and bit
// 28 marking that a character is attached.
LParam KeyLParam(int character);

// Messages waiting in the posted and input queues (paint and timers aside).
int QueuedMessages();

// ---- Running ------------------------------------------------------------------

// GetMessageA, TranslateMessage, DispatchMessageA until GetMessageA returns
// false; true when that was a quit message, false when starved. Stops after
// `limit` dispatches (a paint never validated would loop for ever);
// PumpLimitReached() tells whether it did.
inline constexpr int DefaultPumpLimit = 1000000;
bool PumpMessages(int limit = DefaultPumpLimit);
bool PumpLimitReached();

// True when the last GetMessageA returned false because nothing was there.
bool Starved();
bool QuitPending();
// The exit code of the last quit message GetMessageA took, if any.
std::optional<int> LastQuitCode();
// How many times PostQuitMessage was called.
int QuitRequests();

// Calls of the window procedure with that message by the backend: through
// DispatchMessageA, and the WM_DESTROY that DefWindowProcA sends.
int DispatchCount(unsigned message);
// Calls of DefWindowProcA with that message.
int DefaultCount(unsigned message);
// The last message DefWindowProcA was given, whole (the system's default
// handling reads its parameters: Alt+F4, the window menu); null window and
// message 0 before any.
Msg LastDefaulted();
// Dispatch, default and present counts and quit requests back to 0.
void ClearCounters();

// ---- Clock and timers ---------------------------------------------------------

std::int64_t Now();
// Moves the clock forward; delivers nothing by itself.
void AdvanceClock(std::int64_t ms);
// Runs `ms` of time: pumps, then repeatedly moves the clock to the next timer
// deadline within the span and pumps again, so every tick is delivered at its
// own time and in order; ends with the clock at now + ms, pumped. Returns true
// as soon as a quit message is taken (the clock stays where it was then).
bool RunFor(std::int64_t ms);

struct TimerRecord {
  Window window = nullptr;
  unsigned id = 0;
  unsigned period = 0;
  std::int64_t deadline = 0;
};
// The running timers, in the order they were first set.
std::vector<TimerRecord> Timers();
std::optional<TimerRecord> FindTimer(Window window, unsigned id);

}  // namespace win::headless
