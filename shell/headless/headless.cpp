// The headless window backend: the window layer of shell/win.h kept wholly in
// memory, driven and read by tests through shell/headless/headless.h.
#include "shell/headless/headless.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <utility>

namespace gfx {
// The one window: its record, client pixels and pending paint.
struct WindowObject {
  win::headless::WindowRecord record;
  std::vector<std::uint32_t> pixels;
  bool paintPending = false;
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
constexpr MenuLookup BuiltInMenuLookup = nullptr;
#endif

// A character attached to a key press travels in the key's lParam.
constexpr LParam CharacterAttached = LParam{1} << 28;

struct Timer {
  Window window = nullptr;
  unsigned id = 0;
  unsigned period = 0;
  std::int64_t deadline = 0;
  std::uint64_t order = 0;
};

struct Backend {
  std::map<std::string, ClassRecord> classes;
  bool registerFails = false;
  MenuLookup menuLookup = BuiltInMenuLookup;
  IdleHandler idle;
  int screenWidth = DefaultScreenWidth;
  int screenHeight = DefaultScreenHeight;

  // Handles stay valid until the next Reset.
  std::deque<IconObject> icons;
  std::deque<CursorObject> cursors;
  std::unique_ptr<gfx::WindowObject> window;
  std::unique_ptr<MenuObject> menu;

  std::deque<Msg> posted;
  std::deque<Msg> input;
  bool quitPending = false;
  int quitCode = 0;
  std::optional<int> lastQuitCode;
  int quitRequests = 0;
  bool starved = false;
  bool pumpLimitReached = false;

  std::int64_t now = 0;
  std::vector<Timer> timers;
  std::uint64_t nextTimerOrder = 0;

  std::map<unsigned, int> dispatched;
  std::map<unsigned, int> defaulted;
  int presents = 0;
};

Backend& State() {
  static Backend backend;
  return backend;
}

gfx::WindowObject* LiveWindow() {
  Backend& b = State();
  if (b.window && !b.window->record.destroyed) {
    return b.window.get();
  }
  return nullptr;
}

bool IsLive(Window window) { return window != nullptr && window == LiveWindow(); }

std::string NameOr(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

WindowProcedureFn ProcedureOf(Window window) {
  if (!IsLive(window)) {
    return nullptr;
  }
  Backend& b = State();
  const auto found = b.classes.find(window->record.className);
  return found != b.classes.end() ? found->second.procedure : nullptr;
}

std::int32_t CallProcedure(Window window, unsigned message, WParam wParam, LParam lParam) {
  const WindowProcedureFn procedure = ProcedureOf(window);
  if (procedure == nullptr) {
    return 0;
  }
  ++State().dispatched[message];
  return procedure(window, message, wParam, lParam);
}

int FrameOf(WindowStyle style) { return style == WindowStyle::Sizing ? SizingFrame : FixedFrame; }

void DestroyTheWindow(Window window) {
  // The procedure sees WM_DESTROY while the window still exists, as on the
  // platform; its timers, queued messages and pending paint go afterwards.
  CallProcedure(window, WM_DESTROY, 0, 0);
  Backend& b = State();
  std::erase_if(b.timers, [window](const Timer& t) { return t.window == window; });
  const auto forWindow = [window](const Msg& m) { return m.window == window; };
  std::erase_if(b.posted, forWindow);
  std::erase_if(b.input, forWindow);
  window->paintPending = false;
  window->record.destroyed = true;
}

bool Enqueue(std::deque<Msg>& queue, unsigned message, WParam wParam, LParam lParam) {
  gfx::WindowObject* window = LiveWindow();
  if (window == nullptr) {
    return false;
  }
  queue.push_back(Msg{window, message, wParam, lParam});
  return true;
}

std::vector<Timer>::iterator EarliestTimer() {
  Backend& b = State();
  return std::min_element(b.timers.begin(), b.timers.end(), [](const Timer& a, const Timer& c) {
    return a.deadline != c.deadline ? a.deadline < c.deadline : a.order < c.order;
  });
}

// The next message in queue order, if any; the quit message included.
std::optional<Msg> NextMessage() {
  Backend& b = State();
  if (!b.posted.empty()) {
    const Msg m = b.posted.front();
    b.posted.pop_front();
    return m;
  }
  if (b.quitPending) {
    b.quitPending = false;
    b.lastQuitCode = b.quitCode;
    return Msg{nullptr, WM_QUIT, static_cast<WParam>(static_cast<LParam>(b.quitCode)), 0};
  }
  if (!b.input.empty()) {
    const Msg m = b.input.front();
    b.input.pop_front();
    return m;
  }
  if (gfx::WindowObject* window = LiveWindow(); window != nullptr && window->paintPending) {
    return Msg{window, WM_PAINT, 0, 0};
  }
  const auto timer = EarliestTimer();
  if (timer != b.timers.end() && timer->deadline <= b.now) {
    timer->deadline = b.now + timer->period;
    return Msg{timer->window, WM_TIMER, timer->id, 0};
  }
  return std::nullopt;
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

const ClassRecord* FindClass(const char* className) {
  if (className == nullptr) {
    return nullptr;
  }
  const auto& classes = State().classes;
  const auto found = classes.find(className);
  return found != classes.end() ? &found->second : nullptr;
}

const WindowRecord* WindowState() {
  const auto& window = State().window;
  return window ? &window->record : nullptr;
}

std::string IconName(Icon icon) { return icon != nullptr ? icon->name : std::string(); }

std::string CursorName(Cursor cursor) { return cursor != nullptr ? cursor->name : std::string(); }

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

std::optional<bool> IsChecked(unsigned commandId) {
  for (const MenuEntry& entry : MenuEntries()) {
    if (entry.id == commandId) {
      return entry.checked;
    }
  }
  return std::nullopt;
}

LParam ClickLParam(int x, int y) {
  return static_cast<LParam>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                             (static_cast<std::uint32_t>(y) & 0xFFFFu) << 16);
}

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

bool Close() { return Input(WM_CLOSE, 0, 0); }

bool Input(unsigned message, WParam wParam, LParam lParam) {
  return Enqueue(State().input, message, wParam, lParam);
}

bool Post(unsigned message, WParam wParam, LParam lParam) {
  return Enqueue(State().posted, message, wParam, lParam);
}

bool Invalidate() {
  gfx::WindowObject* window = LiveWindow();
  if (window == nullptr) {
    return false;
  }
  window->paintPending = true;
  return true;
}

bool PaintPending() {
  gfx::WindowObject* window = LiveWindow();
  return window != nullptr && window->paintPending;
}

int QueuedMessages() { return static_cast<int>(State().posted.size() + State().input.size()); }

bool PumpMessages(int limit) {
  State().pumpLimitReached = false;
  for (int count = 0; count < limit; ++count) {
    Msg msg;
    if (!GetMessageA(&msg)) {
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

bool QuitPending() { return State().quitPending; }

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

void ClearCounters() {
  Backend& b = State();
  b.dispatched.clear();
  b.defaulted.clear();
  b.presents = 0;
  b.quitRequests = 0;
}

std::int64_t Now() { return State().now; }

void AdvanceClock(std::int64_t ms) {
  if (ms > 0) {
    State().now += ms;
  }
}

bool RunFor(std::int64_t ms) {
  Backend& b = State();
  const std::int64_t end = b.now + std::max<std::int64_t>(ms, 0);
  if (PumpMessages()) {
    return true;
  }
  for (;;) {
    const auto timer = EarliestTimer();
    if (timer == b.timers.end() || timer->deadline > end) {
      break;
    }
    b.now = std::max(b.now, timer->deadline);
    if (PumpMessages()) {
      return true;
    }
  }
  b.now = std::max(b.now, end);
  return PumpMessages();
}

std::vector<TimerRecord> Timers() {
  std::vector<Timer> sorted = State().timers;
  std::sort(sorted.begin(), sorted.end(),
            [](const Timer& a, const Timer& c) { return a.order < c.order; });
  std::vector<TimerRecord> result;
  for (const Timer& t : sorted) {
    result.push_back(TimerRecord{t.window, t.id, t.period, t.deadline});
  }
  return result;
}

std::optional<TimerRecord> FindTimer(Window window, unsigned id) {
  for (const Timer& t : State().timers) {
    if (t.window == window && t.id == id) {
      return TimerRecord{t.window, t.id, t.period, t.deadline};
    }
  }
  return std::nullopt;
}

}  // namespace headless

// ---- The window layer -----------------------------------------------------

using headless::State;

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
  const char* name = windowClass.className;
  if (b.registerFails || name == nullptr || *name == '\0' || b.classes.contains(name)) {
    return false;
  }
  headless::ClassRecord record;
  record.className = name;
  record.procedure = windowClass.procedure;
  record.icon = headless::IconName(windowClass.icon);
  record.smallIcon = headless::IconName(windowClass.smallIcon);
  record.cursor = headless::CursorName(windowClass.cursor);
  record.background = windowClass.background;
  record.hasMenu = windowClass.menuName != nullptr;
  record.menuName = headless::NameOr(windowClass.menuName);
  b.classes.emplace(record.className, std::move(record));
  return true;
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

void AdjustWindowRect(Rect* rect, WindowStyle style, bool withMenu) {
  const int frame = headless::FrameOf(style);
  rect->left -= frame;
  rect->right += frame;
  rect->top -= frame + headless::CaptionHeight + (withMenu ? headless::MenuBarHeight : 0);
  rect->bottom += frame;
}

Window CreateWindowExA(const char* className, const char* caption, WindowStyle style, int x, int y,
                       int width, int height) {
  auto& b = State();
  const headless::ClassRecord* windowClass = headless::FindClass(className);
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

  const int frame = headless::FrameOf(style);
  const int menuBar = window->menu != nullptr ? headless::MenuBarHeight : 0;
  r.clientWidth = std::max(0, width - 2 * frame);
  r.clientHeight = std::max(0, height - 2 * frame - headless::CaptionHeight - menuBar);
  window->pixels.assign(
      static_cast<std::size_t>(r.clientWidth) * static_cast<std::size_t>(r.clientHeight), 0);

  b.window = std::move(window);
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
  // Showing a hidden window exposes its whole client area.
  if (showState != 0 && !r.shown) {
    window->paintPending = true;
  }
  r.shown = showState != 0;
  r.showState = showState;
  ++r.showCalls;
}

void CheckMenuItem(Menu menu, unsigned commandId, bool checked) {
  if (menu == nullptr) {
    return;
  }
  for (headless::MenuEntry& entry : menu->entries) {
    if (entry.id == commandId) {
      entry.checked = checked;
      return;
    }
  }
}

bool GetMessageA(Msg* msg) {
  auto& b = State();
  b.starved = false;
  for (;;) {
    if (const std::optional<Msg> next = headless::NextMessage()) {
      *msg = *next;
      return msg->message != WM_QUIT;
    }
    // A copy: the handler may replace itself.
    const headless::IdleHandler idle = b.idle;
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
  if (msg->message != WM_KEYDOWN) {
    return;
  }
  WParam character = 0;
  if ((msg->lParam & headless::CharacterAttached) != 0) {
    character = static_cast<WParam>((msg->lParam >> 16) & 0xFF);
  } else if (msg->wParam == VK_RETURN || msg->wParam == VK_BACK || msg->wParam == VK_ESCAPE) {
    character = msg->wParam;
  } else {
    return;
  }
  State().posted.push_back(Msg{msg->window, WM_CHAR, character, msg->lParam});
}

std::int32_t DispatchMessageA(const Msg* msg) {
  return headless::CallProcedure(msg->window, msg->message, msg->wParam, msg->lParam);
}

std::int32_t DefWindowProcA(Window window, unsigned message, WParam, LParam) {
  ++State().defaulted[message];
  if (message == WM_CLOSE && headless::IsLive(window)) {
    headless::DestroyTheWindow(window);
  }
  return 0;
}

void PostQuitMessage(int exitCode) {
  auto& b = State();
  b.quitPending = true;
  b.quitCode = exitCode;
  ++b.quitRequests;
}

void ValidateRect(Window window) {
  if (headless::IsLive(window)) {
    window->paintPending = false;
  }
}

void SetTimer(Window window, unsigned id, unsigned periodMs) {
  auto& b = State();
  if (!headless::IsLive(window)) {
    return;
  }
  const unsigned period = std::max(periodMs, headless::MinimumTimerPeriod);
  for (headless::Timer& t : b.timers) {
    if (t.window == window && t.id == id) {
      t.period = period;
      t.deadline = b.now + period;
      return;
    }
  }
  b.timers.push_back(headless::Timer{window, id, period, b.now + period, b.nextTimerOrder++});
}

void KillTimer(Window window, unsigned id) {
  std::erase_if(State().timers, [window, id](const headless::Timer& t) {
    return t.window == window && t.id == id;
  });
}

}  // namespace win

// ---- The software canvas's view of the window -------------------------------

namespace gfx::sw {

Surface WindowSurface(Window window) {
  if (!win::headless::IsLive(window)) {
    return {};
  }
  return win::headless::ClientSurface();
}

void WindowSurfaceReleased(Window window) {
  if (win::headless::IsLive(window)) {
    ++win::headless::State().presents;
  }
}

}  // namespace gfx::sw
