// The headless window backend: the window layer of shell/win.h kept wholly in
// memory, driven and read by tests through shell/headless/headless.h.
#include "shell/headless/headless.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "shell/portable/class_table.h"
#include "shell/portable/frame.h"
#include "shell/portable/message_queue.h"

namespace gfx {
// The one window: its record, client pixels and pending paint.
struct WindowObject {
  win::headless::WindowRecord record;
  std::vector<std::uint32_t> pixels;
  // Borrowed from the backend, which owns the menu object.
  win::Menu menu = nullptr;
};
}  // namespace gfx

namespace win {

struct MenuObject {
  std::vector<headless::MenuEntry> entries;
};
struct IconObject {
  std::string name;
};
struct CursorObject {
  std::string name;
};

namespace headless {
namespace {

#ifdef QO_HEADLESS_MENU_RESOURCES
constexpr MenuLookup BuiltInMenuLookup = &FindMenuResource;
#else
// Without the linked menu tables there is no default lookup, and a class that names a menu then
// gets an empty one.
constexpr MenuLookup BuiltInMenuLookup = nullptr;
#endif

// A character attached to a key press travels in the key's lParam.
constexpr LParam CharacterAttached = LParam{1} << 28;

// Holds everything the backend knows, so that Reset can put it all back with one assignment.
struct Backend {
  portable::ClassTable<ClassRecord> classes;
  bool registerFails = false;
  MenuLookup menuLookup = BuiltInMenuLookup;
  IdleHandler idle;
  int screenWidth = DefaultScreenWidth;
  int screenHeight = DefaultScreenHeight;

  // Handles stay valid until the next Reset.
  std::deque<IconObject> icons;
  // A deque does not move its elements when it grows at the end, so the pointers handed out as
  // handles keep pointing at the same objects.
  std::deque<CursorObject> cursors;
  // Stays here after the window is destroyed, so its record can still be read; LiveWindow tells
  // the two states apart.
  std::unique_ptr<gfx::WindowObject> window;
  std::unique_ptr<MenuObject> menu;

  portable::MessageQueue queue;
  std::optional<int> lastQuitCode;
  int quitRequests = 0;
  bool starved = false;
  bool pumpLimitReached = false;
  std::int64_t now = 0;

  std::map<unsigned, int> dispatched;
  std::map<unsigned, int> defaulted;
  Msg lastDefaulted{};
  int presents = 0;
};

Backend& State() {
  static Backend backend;
  return backend;
}

portable::MessageQueue& Queue() { return State().queue; }

// Gives null for a destroyed window although its object is still held.
gfx::WindowObject* LiveWindow() {
  Backend& b = State();
  if (b.window && !b.window->record.destroyed) {
    return b.window.get();
  }
  return nullptr;
}

// Compares addresses without following the handle. The test for null is needed because LiveWindow
// also gives null, which a null handle would otherwise match.
bool IsLive(Window window) { return window != nullptr && window == LiveWindow(); }

std::string NameOr(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

WindowProcedureFn ProcedureOf(Window window) {
  if (!IsLive(window)) {
    return nullptr;
  }
  const ClassRecord* windowClass = State().classes.Find(window->record.className.c_str());
  return windowClass != nullptr ? windowClass->procedure : nullptr;
}

std::int32_t CallProcedure(Window window, unsigned message, WParam wParam, LParam lParam) {
  const WindowProcedureFn procedure = ProcedureOf(window);
  if (procedure == nullptr) {
    return 0;
  }
  // Counted before the call, and not at all when the window is gone or has no procedure.
  ++State().dispatched[message];
  return procedure(window, message, wParam, lParam);
}

void DestroyTheWindow(Window window) {
  // The procedure sees WM_DESTROY while the window still exists, as on the
  // platform; its timers, queued messages and pending paint go afterwards.
  CallProcedure(window, WM_DESTROY, 0, 0);
  Queue().DropWindow(window);
  // The object is marked and not freed, so WindowState can still show its last values.
  window->record.destroyed = true;
}

// Posted messages and input go to the queue by separate routes. With no live window nothing is
// queued and the result is false.
bool Enqueue(bool posted, unsigned message, WParam wParam, LParam lParam) {
  gfx::WindowObject* window = LiveWindow();
  if (window == nullptr) {
    return false;
  }
  const Msg msg{window, message, wParam, lParam};
  posted ? Queue().Post(msg) : Queue().Input(msg);
  return true;
}

TimerRecord RecordOf(const portable::Timer& t) {
  return TimerRecord{t.window, t.id, t.period, t.deadline};
}

}  // namespace

// ---- Test control ---------------------------------------------------------

void Reset() { State() = Backend{}; }

void SetScreenSize(int width, int height) {
  State().screenWidth = width;
  State().screenHeight = height;
}

void SetRegisterClassFails(bool fails) { State().registerFails = fails; }

void SetMenuLookup(MenuLookup lookup) { State().menuLookup = lookup; }

MenuLookup DefaultMenuLookup() { return BuiltInMenuLookup; }

void SetIdleHandler(IdleHandler handler) { State().idle = std::move(handler); }

const ClassRecord* FindClass(const char* className) { return State().classes.Find(className); }

// Still gives the record of a destroyed window, marked as such; null means that none exists since
// the last Reset.
const WindowRecord* WindowState() {
  const auto& window = State().window;
  return window ? &window->record : nullptr;
}

std::string IconName(Icon icon) { return icon != nullptr ? icon->name : std::string(); }

std::string CursorName(Cursor cursor) { return cursor != nullptr ? cursor->name : std::string(); }

// The surface points straight into the window's pixels, so writes through it change the window,
// and it must not be kept once the window is replaced.
gfx::sw::Surface ClientSurface() {
  gfx::WindowObject* window = LiveWindow();
  if (window == nullptr) {
    return {};
  }
  return {window->record.clientWidth, window->record.clientHeight, window->pixels.data()};
}

std::uint32_t Pixel(int x, int y) {
  const gfx::sw::Surface s = ClientSurface();
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) {
    return gfx::InvalidColour;
  }
  return s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) +
                  static_cast<std::size_t>(x)];
}

std::vector<std::uint32_t> ClientPixels() {
  gfx::WindowObject* window = LiveWindow();
  return window != nullptr ? window->pixels : std::vector<std::uint32_t>{};
}

void FillClient(std::uint32_t rgb) {
  if (gfx::WindowObject* window = LiveWindow()) {
    std::fill(window->pixels.begin(), window->pixels.end(), rgb);
    // The pixels were changed behind the canvas's back. With damage tracking on, an unannounced
    // change could be left out of the next present.
    gfx::sw::InvalidateWindowSurface(window);
  }
}

int Presents() { return State().presents; }

std::vector<MenuEntry> MenuEntries() {
  gfx::WindowObject* window = LiveWindow();
  if (window == nullptr || window->menu == nullptr) {
    return {};
  }
  return window->menu->entries;
}

// Tells an unchecked entry (false) from one that does not exist (no value). The first entry with
// the identifier decides.
std::optional<bool> IsChecked(unsigned commandId) {
  for (const MenuEntry& entry : MenuEntries()) {
    if (entry.id == commandId) {
      return entry.checked;
    }
  }
  return std::nullopt;
}

// Packs x into the low and y into the high 16 bits: (50, 20) becomes 0x00140032. Masking keeps a
// negative x from spilling into y.
LParam ClickLParam(int x, int y) {
  return static_cast<LParam>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                             (static_cast<std::uint32_t>(y) & 0xFFFFu) << 16);
}

// A negative character means none and leaves a plain repeat count of 1. Otherwise its low byte
// goes to bits 16 to 23 and a flag is set, so 0x41 gives 0x10410001. TranslateMessage unpacks it.
LParam KeyLParam(int character) {
  if (character < 0) {
    return 1;
  }
  return 1 | static_cast<LParam>(character & 0xFF) << 16 | CharacterAttached;
}

bool Click(int x, int y) { return Input(WM_LBUTTONDOWN, 1, ClickLParam(x, y)); }

bool KeyDown(unsigned virtualKey, int character) {
  return Input(WM_KEYDOWN, virtualKey, KeyLParam(character));
}

bool KeyUp(unsigned virtualKey) { return Input(WM_KEYUP, virtualKey, KeyLParam(NoCharacter)); }

bool Char(unsigned code) { return Input(WM_CHAR, code, 1); }

bool Command(unsigned commandId) { return Input(WM_COMMAND, commandId, 0); }

// Queues the message only. Once it is pumped and reaches DefWindowProcA, the window is destroyed,
// and its procedure sees WM_DESTROY on the way.
bool Close() { return Input(WM_CLOSE, 0, 0); }

bool Input(unsigned message, WParam wParam, LParam lParam) {
  return Enqueue(false, message, wParam, lParam);
}

bool Post(unsigned message, WParam wParam, LParam lParam) {
  return Enqueue(true, message, wParam, lParam);
}

bool Invalidate() {
  gfx::WindowObject* window = LiveWindow();
  if (window == nullptr) {
    return false;
  }
  Queue().Invalidate(window);
  return true;
}

bool PaintPending() {
  gfx::WindowObject* window = LiveWindow();
  return window != nullptr && Queue().PaintPending(window);
}

int QueuedMessages() { return Queue().Queued(); }

// Runs a message loop until a quit. True means a real quit; false means that the messages ran out
// or that the limit was reached, which Starved and PumpLimitReached tell apart.
bool PumpMessages(int limit) {
  State().pumpLimitReached = false;
  for (int count = 0; count < limit; ++count) {
    Msg msg;
    if (!GetMessageA(&msg)) {
      // GetMessageA returns false both for a real quit and when it has nothing left to give, so
      // the starved flag decides.
      return !State().starved;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  State().pumpLimitReached = true;
  return false;
}

bool PumpLimitReached() { return State().pumpLimitReached; }

bool Starved() { return State().starved; }

bool QuitPending() { return Queue().QuitPending(); }

std::optional<int> LastQuitCode() { return State().lastQuitCode; }

int QuitRequests() { return State().quitRequests; }

int DispatchCount(unsigned message) {
  const auto& counts = State().dispatched;
  const auto found = counts.find(message);
  return found != counts.end() ? found->second : 0;
}

int DefaultCount(unsigned message) {
  const auto& counts = State().defaulted;
  const auto found = counts.find(message);
  return found != counts.end() ? found->second : 0;
}

Msg LastDefaulted() { return State().lastDefaulted; }

// Clears counts only: the last quit code and the last defaulted message stay.
void ClearCounters() {
  Backend& b = State();
  b.dispatched.clear();
  b.defaulted.clear();
  b.presents = 0;
  b.quitRequests = 0;
}

std::int64_t Now() { return State().now; }

// Time does not run backwards, so zero and negative steps are ignored. Timers that fall due wait
// for the next pump.
void AdvanceClock(std::int64_t ms) {
  if (ms > 0) {
    State().now += ms;
  }
}

// Moves the clock from one timer deadline to the next and pumps at each, so handlers see the time
// their timer was due. Over 2500 ms from 0, with deadlines at 1000 and 2000, it pumps at 0, 1000,
// 2000 and 2500. It returns true as soon as a pump ends in a real quit.
bool RunFor(std::int64_t ms) {
  Backend& b = State();
  // Fixed before the first pump, so a handler that moves the clock does not lengthen the run. A
  // negative span counts as 0.
  const std::int64_t end = b.now + std::max<std::int64_t>(ms, 0);
  if (PumpMessages()) {
    return true;
  }
  for (;;) {
    // Asked anew each round, since the handlers just run may have set or stopped timers.
    const std::optional<std::int64_t> deadline = b.queue.NextDeadline();
    if (!deadline || *deadline > end) {
      break;
    }
    // A deadline that has already passed must not turn the clock back.
    b.now = std::max(b.now, *deadline);
    if (PumpMessages()) {
      return true;
    }
  }
  // A handler may have moved the clock beyond the end, and then it stays there.
  b.now = std::max(b.now, end);
  return PumpMessages();
}

std::vector<TimerRecord> Timers() {
  std::vector<TimerRecord> result;
  for (const portable::Timer& t : Queue().Timers()) {
    result.push_back(RecordOf(t));
  }
  return result;
}

std::optional<TimerRecord> FindTimer(Window window, unsigned id) {
  const portable::Timer* t = Queue().FindTimer(window, id);
  return t != nullptr ? std::optional(RecordOf(*t)) : std::nullopt;
}

}  // namespace headless

// ---- The window layer -----------------------------------------------------

using headless::State;

// Each call makes a new object that just remembers the name; whether such an icon exists is not
// checked.
Icon LoadIconA(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  return &State().icons.emplace_back(IconObject{name});
}

Cursor LoadCursorA(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  return &State().cursors.emplace_back(CursorObject{name});
}

bool RegisterClassExA(const WindowClass& windowClass) {
  auto& b = State();
  if (b.registerFails) {
    return false;
  }
  headless::ClassRecord record;
  record.className = headless::NameOr(windowClass.className);
  record.procedure = windowClass.procedure;
  record.icon = headless::IconName(windowClass.icon);
  record.smallIcon = headless::IconName(windowClass.smallIcon);
  record.cursor = headless::CursorName(windowClass.cursor);
  record.background = windowClass.background;
  // Kept apart from the name, because NameOr turns a null into an empty string and the difference
  // between no menu and an empty name would be lost.
  record.hasMenu = windowClass.menuName != nullptr;
  record.menuName = headless::NameOr(windowClass.menuName);
  return b.classes.Add(windowClass.className, std::move(record)) != nullptr;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return State().screenWidth;
    case SM_CYSCREEN:
      return State().screenHeight;
    default:
      return 0;
  }
}

Window CreateWindowExA(const char* className, const char* caption, WindowStyle style, int x, int y,
                       int width, int height) {
  auto& b = State();
  const headless::ClassRecord* windowClass = headless::FindClass(className);
  // One window may live at a time. After it is destroyed a new one can be created, which replaces
  // the old record.
  if (windowClass == nullptr || headless::LiveWindow() != nullptr) {
    return nullptr;
  }
  auto window = std::make_unique<gfx::WindowObject>();
  headless::WindowRecord& r = window->record;
  r.handle = window.get();
  r.className = windowClass->className;
  r.caption = headless::NameOr(caption);
  r.style = style;
  r.x = x;
  r.y = y;
  r.width = width;
  r.height = height;

  if (windowClass->hasMenu) {
    // Created even when the lookup finds nothing. The window then has an empty menu, which still
    // counts in the client size below.
    b.menu = std::make_unique<MenuObject>();
    const MenuTemplate* menuTemplate =
        b.menuLookup != nullptr ? b.menuLookup(windowClass->menuName.c_str()) : nullptr;
    if (menuTemplate != nullptr) {
      for (int i = 0; i < menuTemplate->count; ++i) {
        const MenuItem& item = menuTemplate->items[i];
        b.menu->entries.push_back(
            headless::MenuEntry{item.kind, headless::NameOr(item.text), item.id, false});
      }
    }
    window->menu = b.menu.get();
  }

  // Works from the outer size, the style and whether there is a menu, so the menu has to be
  // settled first.
  const frame::Size client = frame::ClientSize(style, window->menu != nullptr, width, height);
  r.clientWidth = client.width;
  r.clientHeight = client.height;
  window->pixels.assign(
      static_cast<std::size_t>(r.clientWidth) * static_cast<std::size_t>(r.clientHeight), 0);

  // Frees the object of an earlier, destroyed window. The new object keeps its address, so the
  // handle stored in its record stays right, but the local pointer is empty from here on.
  b.window = std::move(window);
  b.queue.AddWindow(b.window.get());
  // Presents copy only what changed, as in the real game; writes of the
  // backend's own are announced (FillClient).
  gfx::sw::EnableDamageTracking(b.window.get(), true);
  return b.window.get();
}

Menu GetMenu(Window window) { return headless::IsLive(window) ? window->menu : nullptr; }

void ShowWindow(Window window, int showState) {
  if (!headless::IsLive(window)) {
    return;
  }
  headless::WindowRecord& r = window->record;
  headless::Queue().Show(window, showState);
  r.shown = showState != 0;
  r.showState = showState;
  ++r.showCalls;
}

void CheckMenuItem(Menu menu, unsigned commandId, bool checked) {
  if (menu == nullptr) {
    return;
  }
  // Changes the first entry with this identifier, the same one that IsChecked reads.
  for (headless::MenuEntry& entry : menu->entries) {
    if (entry.id == commandId) {
      entry.checked = checked;
      return;
    }
  }
}

// Does not wait for input: when the queue has nothing, the idle handler may supply more, and
// otherwise a made-up WM_QUIT ends the caller's loop instead of letting it hang. That case sets
// the starved flag and leaves the last quit code alone.
bool GetMessageA(Msg* msg) {
  auto& b = State();
  b.starved = false;
  for (;;) {
    if (const std::optional<Msg> next = b.queue.Next(b.now)) {
      *msg = *next;
      if (msg->message == WM_QUIT) {
        // Going through the signed type brings a negative exit code back as it was given.
        b.lastQuitCode = static_cast<int>(static_cast<LParam>(msg->wParam));
        return false;
      }
      return true;
    }
    // A copy: the handler may replace itself.
    const headless::IdleHandler idle = b.idle;
    // True asks for another look at the queue, so a handler has to return false once it has
    // nothing more to add, or this loop does not end.
    if (!idle || !idle()) {
      break;
    }
  }
  b.starved = true;
  *msg =
      Msg{nullptr, WM_QUIT, static_cast<WParam>(static_cast<LParam>(headless::StarvedExitCode)), 0};
  return false;
}

void TranslateMessage(const Msg* msg) {
  // The character a test attached to the key press, else what any keyboard
  // gives.
  if (msg->message == WM_KEYDOWN && (msg->lParam & headless::CharacterAttached) != 0) {
    const auto character = static_cast<WParam>((msg->lParam >> 16) & 0xFF);
    // The character is queued while the key press is still being handled, so the window procedure
    // gets WM_KEYDOWN before the WM_CHAR.
    headless::Queue().Post(Msg{msg->window, WM_CHAR, character, msg->lParam});
    return;
  }
  headless::Queue().Translate(*msg);
}

std::int32_t DispatchMessageA(const Msg* msg) {
  return headless::CallProcedure(msg->window, msg->message, msg->wParam, msg->lParam);
}

std::int32_t DefWindowProcA(Window window, unsigned message, WParam wParam, LParam lParam) {
  // Counted before the check below, so messages for a window that is gone are recorded too.
  ++State().defaulted[message];
  State().lastDefaulted = Msg{window, message, wParam, lParam};
  if (!headless::IsLive(window)) {
    return 0;
  }
  if (message == WM_CLOSE) {
    headless::DestroyTheWindow(window);
  } else if (message == WM_PAINT) {
    // A procedure that leaves painting to the default still has its pending paint cleared;
    // otherwise it would stay due.
    headless::Queue().Validate(window);
  }
  return 0;
}

void PostQuitMessage(int exitCode) {
  headless::Queue().RequestQuit(exitCode);
  ++State().quitRequests;
}

void ValidateRect(Window window) {
  if (headless::IsLive(window)) {
    headless::Queue().Validate(window);
  }
}

// The test's own clock: it stands still until AdvanceClock or RunFor moves it.
std::int64_t TickCount() { return State().now; }

void SetTimer(Window window, unsigned id, unsigned periodMs) {
  if (headless::IsLive(window)) {
    // The period starts from the backend's clock, so real time plays no part in when the timer is
    // due.
    headless::Queue().SetTimer(window, id, periodMs, State().now);
  }
}

void KillTimer(Window window, unsigned id) { headless::Queue().KillTimer(window, id); }

}  // namespace win

// ---- The software canvas's view of the window -------------------------------

namespace gfx::sw {

// Hands out the client pixels for the live window only; a stale or null handle gets an empty
// surface.
Surface WindowSurface(Window window) {
  if (!win::headless::IsLive(window)) {
    return {};
  }
  return win::headless::ClientSurface();
}

void WindowSurfaceReleased(Window window) {
  if (win::headless::IsLive(window)) {
    // One release by the canvas counts as one present, which is the number Presents reports.
    ++win::headless::State().presents;
  }
}

}  // namespace gfx::sw
