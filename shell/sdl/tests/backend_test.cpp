// The SDL window layer on SDL's dummy video driver: events are pushed into
// SDL's queue as the X11 driver would deliver them, and the messages that
// come out of GetMessageA are checked, with what reaches the window surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/sdl/input_map.h"
#include "shell/sdl/sdl_backend.h"
#include "tests/support/pixels.h"

// Last: Xlib's macros (None, Bool, ...) clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/extensions/XI2.h>

namespace win::sdl {
namespace {

struct Seen {
  unsigned message;
  WParam wParam;
  LParam lParam;
};
std::vector<Seen> seen;

std::int32_t Procedure(Window window, unsigned message, WParam wParam, LParam lParam) {
  seen.push_back(Seen{message, wParam, lParam});
  if (message == WM_DESTROY) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

// A 481 x 381 client area under the game's menu, as the game asks for it.
class Backend : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowClass c;
    c.procedure = &Procedure;
    c.icon = LoadIconA("A15");
    c.cursor = LoadCursorA("FISH");
    c.background = gfx::CreateSolidBrush(gfx::Rgb(0, 0, 0));
    c.menuName = "MENU";
    c.className = "QoSdlTest";
    ASSERT_TRUE(RegisterClassExA(c));
  }

  void SetUp() override { OpenWindow(1); }
  // A new window at `zoom` in place of the test's window.
  void OpenWindow(int zoom) {
    if (window_ != nullptr && NativeWindow(window_) != nullptr) {
      DefWindowProcA(window_, WM_CLOSE, 0, 0);
    }
    ForceZoom(zoom);
    Rect r{0, 0, 479, 379};
    AdjustWindowRect(&r, WindowStyle::Sizing, true);
    window_ = CreateWindowExA("QoSdlTest", "Qo", WindowStyle::Fixed, 10, 10, r.right - r.left,
                              r.bottom - r.top);
    ForceZoom(0);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, 1);
    // A tick every 10 ms keeps GetMessageA from waiting for ever.
    SetTimer(window_, Sentinel, 10);
    Drain();
    seen.clear();
  }
  void TearDown() override {
    ObserveScreenUpdates(nullptr);
    if (NativeWindow(window_) != nullptr) DefWindowProcA(window_, WM_CLOSE, 0, 0);
    Msg m;
    // Leave no quit request and no event behind for the next test.
    PostQuitMessage(0);
    while (GetMessageA(&m)) {
    }
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // Messages up to the next sentinel tick (paints validated on the way),
  // translated as the main loop does when `translate`.
  std::vector<Msg> Drain(bool translate = false) {
    std::vector<Msg> out;
    Msg m;
    for (int i = 0; i < 1000; ++i) {
      if (!GetMessageA(&m)) {
        out.push_back(m);
        return out;
      }
      if (m.message == WM_TIMER && m.wParam == Sentinel) return out;
      if (m.message == WM_PAINT) ValidateRect(window_);
      if (translate) TranslateMessage(&m);
      out.push_back(m);
    }
    ADD_FAILURE() << "no sentinel tick";
    return out;
  }
  // Messages until the sentinel, except paints and other timers.
  std::vector<Msg> Input(bool translate = false) {
    std::vector<Msg> out;
    for (const Msg& m : Drain(translate)) {
      if (m.message != WM_PAINT && m.message != WM_TIMER) out.push_back(m);
    }
    return out;
  }

  Uint32 Id() { return SDL_GetWindowID(NativeWindow(window_)); }
  void Key(SDL_Keycode key, bool down = true, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = Id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = Id();
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  // Window coordinates: the bar is rows 0 to 18.
  void Button(int x, int y, bool down, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = Id();
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  void Click(int x, int y) {
    Button(x, y, true);
    Button(x, y, false);
  }
  void Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = Id();
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }
  // The screen's pixels, 0x00RRGGBB.
  std::vector<std::uint32_t> Screen(int* width, int* height) {
    SDL_Surface* s = SDL_GetWindowSurface(NativeWindow(window_));
    *width = s->w;
    *height = s->h;
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s->h; ++y) {
      for (int x = 0; x < s->w; ++x) out.push_back(ScreenPixel(x, y));
    }
    return out;
  }
  void WindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = Id();
    e.window.event = event;
    SDL_PushEvent(&e);
  }
  // An X11 event as SDL passes it on (SDL_SYSWMEVENT); the message is kept
  // until the test ends.
  void X11Event(const XEvent& x) {
    SDL_SysWMmsg& msg = x11Messages_.emplace_back();
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    msg.msg.x11.event = x;
    SDL_Event e{};
    e.type = SDL_SYSWMEVENT;
    e.syswm.msg = &msg;
    SDL_PushEvent(&e);
  }
  std::uint32_t ScreenPixel(int x, int y) {
    return PixelOf(*SDL_GetWindowSurface(NativeWindow(window_)), x, y);
  }
  static std::uint32_t PixelOf(const SDL_Surface& s, int x, int y) {
    Uint32 raw = 0;
    std::memcpy(&raw, static_cast<const Uint8*>(s.pixels) + y * s.pitch + x * 4, 4);
    Uint8 r, g, b;
    SDL_GetRGB(raw, s.format, &r, &g, &b);
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
  }
  // The client area's own pixels, as the game's drawing left them.
  std::vector<std::uint32_t> ClientPixels() {
    gfx::Dc dc = gfx::GetDC(window_);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 381; ++y) {
      for (int x = 0; x < 481; ++x) {
        out.push_back(qo::test::PixelOf(gfx::GetPixel(dc, x, y)));
      }
    }
    gfx::ReleaseDC(window_, dc);
    return out;
  }
  // The client part of a zoom 1 screen `width` pixels wide.
  static std::vector<std::uint32_t> ClientOf(const std::vector<std::uint32_t>& screen, int width) {
    return std::vector<std::uint32_t>(screen.begin() + MenuBarHeight * width, screen.end());
  }
  // A picture with detail down to single pixels.
  void PaintPattern() {
    gfx::Dc dc = gfx::GetDC(window_);
    for (int y = 0; y < 381; y += 3) {
      for (int x = (y / 3) % 5; x < 481; x += 5) {
        gfx::SetPixel(dc, x, y, gfx::Rgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
      }
    }
    gfx::ReleaseDC(window_, dc);
  }
  void PaintClientRect(gfx::Colour colour, int left, int top, int width, int height) {
    gfx::Dc dc = gfx::GetDC(window_);
    gfx::Brush brush = gfx::CreateSolidBrush(colour);
    gfx::Pen pen = gfx::CreatePen(colour);
    gfx::SelectObject(dc, brush);
    gfx::SelectObject(dc, pen);
    gfx::Rectangle(dc, left, top, left + width, top + height);
    gfx::ReleaseDC(window_, dc);
    gfx::DeleteObject(brush);
    gfx::DeleteObject(pen);
  }
  void PaintClient(gfx::Colour colour) {
    gfx::Dc dc = gfx::GetDC(window_);
    gfx::Brush brush = gfx::CreateSolidBrush(colour);
    gfx::Pen pen = gfx::CreatePen(colour);
    gfx::SelectObject(dc, brush);
    gfx::SelectObject(dc, pen);
    gfx::Rectangle(dc, 0, 0, 481, 381);
    gfx::ReleaseDC(window_, dc);
    gfx::DeleteObject(brush);
    gfx::DeleteObject(pen);
  }

  static constexpr unsigned Sentinel = 99;
  Window window_ = nullptr;
  std::deque<SDL_SysWMmsg> x11Messages_;
};

TEST_F(Backend, ClientAreaIsTheRequestedSizeBelowTheMenuBar) {
  EXPECT_EQ(ClientWidth(window_), 481);
  EXPECT_EQ(ClientHeight(window_), 381);
  int w = 0, h = 0;
  SDL_GetWindowSize(NativeWindow(window_), &w, &h);
  EXPECT_EQ(w, 481);
  EXPECT_EQ(h, MenuBarHeight + 381);
  EXPECT_EQ(SDL_GetWindowFlags(NativeWindow(window_)) & SDL_WINDOW_RESIZABLE, 0u);
  EXPECT_STREQ(SDL_GetWindowTitle(NativeWindow(window_)), "Qo");
  ASSERT_NE(GetMenu(window_), nullptr);
  EXPECT_EQ(MenuBarOf(window_)->Entries().size(), 2u);
}

TEST_F(Backend, PresentsComposeBarAndClientOnTheScreen) {
  const int before = PresentCount();
  PaintClient(gfx::Rgb(1, 2, 3));
  EXPECT_EQ(PresentCount(), before + 1);
  FlushScreen();
  EXPECT_EQ(ScreenPixel(0, MenuBarHeight), 0x010203u);
  EXPECT_EQ(ScreenPixel(480, MenuBarHeight + 380), 0x010203u);
  EXPECT_EQ(ScreenPixel(400, 5), 0xD4D0C8u) << "the bar's button face";
}

TEST_F(Backend, KeysBecomeVirtualKeysAndTextWesternCharacters) {
  Key(SDLK_ESCAPE);
  Key(SDLK_a);
  Text("a");
  Key(SDLK_BACKSPACE);
  Text("\xC3\xA9\xE2\x82\xAC~");  // e acute, the euro sign (not in range), tilde
  Key(SDLK_a, false);
  Key(SDLK_PRINTSCREEN);  // no virtual key here: nothing
  std::vector<std::pair<unsigned, WParam>> got;
  for (const Msg& m : Input(true)) got.emplace_back(m.message, m.wParam);
  const std::vector<std::pair<unsigned, WParam>> expected = {
      {WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27},         {WM_KEYDOWN, 'A'},
      {WM_CHAR, 'a'},          {WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8},
      {WM_CHAR, 0xE9},         {WM_CHAR, '~'},        {WM_KEYUP, 'A'},
  };
  EXPECT_EQ(got, expected);
}

TEST_F(Backend, QuitComesAfterPostedMessagesAndBeforeInput) {
  Key(SDLK_RETURN);
  Key(SDLK_b);
  SDL_PumpEvents();
  Msg m;
  ASSERT_TRUE(GetMessageA(&m));
  ASSERT_EQ(m.message, WM_KEYDOWN);
  TranslateMessage(&m);  // posts WM_CHAR 13
  PostQuitMessage(5);
  ASSERT_TRUE(GetMessageA(&m));
  EXPECT_EQ(m.message, WM_CHAR);
  EXPECT_EQ(m.wParam, 13u);
  EXPECT_FALSE(GetMessageA(&m));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 5u);
  ASSERT_TRUE(GetMessageA(&m));
  EXPECT_EQ(m.message, WM_KEYDOWN) << "input waits behind the quit";
  EXPECT_EQ(m.wParam, static_cast<WParam>('B'));
}

// Input queued before the program takes its first message (a click while
// the first board is dealt) is kept. Meaningful in a process of its own, as
// ctest runs each test: there the first GetMessageA below handles SDL's
// first events.
TEST(BackendStart, InputQueuedBeforeTheFirstMessageIsKept) {
  WindowClass c;
  c.procedure = &Procedure;
  c.background = gfx::CreateSolidBrush(gfx::Rgb(0, 0, 0));
  c.className = "QoSdlStart";
  RegisterClassExA(c);  // may be there from an earlier test of this process
  const Window window = CreateWindowExA("QoSdlStart", "Qo", WindowStyle::Fixed, 0, 0, 200, 100);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, 1);
  constexpr unsigned Tick = 5;
  SetTimer(window, Tick, 30);
  for (bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(NativeWindow(window));
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 20;
    e.button.y = 30;
    SDL_PushEvent(&e);
  }
  std::vector<unsigned> presses;
  Msg m;
  while (GetMessageA(&m) && !(m.message == WM_TIMER && m.wParam == Tick)) {
    if (m.message == WM_PAINT) ValidateRect(window);
    if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP) presses.push_back(m.message);
  }
  EXPECT_EQ(presses, (std::vector<unsigned>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  DefWindowProcA(window, WM_CLOSE, 0, 0);
  PostQuitMessage(0);
  while (GetMessageA(&m)) {
  }
}

TEST_F(Backend, ClicksInTheClientAreaCarryClientCoordinates) {
  Click(7, MenuBarHeight + 300);
  Button(480, MenuBarHeight + 380, true, SDL_BUTTON_RIGHT);
  // The right button's release and the middle button are no messages.
  Button(480, MenuBarHeight + 380, false, SDL_BUTTON_RIGHT);
  Button(100, MenuBarHeight + 100, true, SDL_BUTTON_MIDDLE);
  Button(100, MenuBarHeight + 100, false, SDL_BUTTON_MIDDLE);
  std::vector<Msg> got = Input();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(got[0].lParam, 7 | 300 << 16);
  EXPECT_EQ(got[1].message, WM_LBUTTONUP);
  EXPECT_EQ(got[2].message, WM_RBUTTONDOWN);
  EXPECT_EQ(got[2].lParam, 480 | 380 << 16);
}

TEST_F(Backend, MenuTakesItsEventsAndSendsTheCommand) {
  const Rect game = MenuBarOf(window_)->Entries()[0].rect;
  Click(game.left + 5, 8);
  EXPECT_TRUE(Input().empty()) << "the press on the bar is the menu's";
  ASSERT_TRUE(MenuBarOf(window_)->PopupShown());
  const Rect popup = MenuBarOf(window_)->PopupRect();
  EXPECT_EQ(ScreenPixel(popup.left + 10, popup.bottom - 5), 0xD4D0C8u) << "pop-up on screen";

  // Keys go to the open menu, not to the game; Escape closes the pop-up,
  // a second Escape leaves the menu.
  Key(SDLK_x);
  Text("x");
  Key(SDLK_ESCAPE);
  std::vector<Msg> got = Drain();
  EXPECT_TRUE(MenuBarOf(window_)->Active());
  EXPECT_FALSE(MenuBarOf(window_)->PopupShown());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_PAINT) << "the uncovered client area is painted again";
  Key(SDLK_ESCAPE);
  EXPECT_TRUE(Drain().empty());
  EXPECT_FALSE(MenuBarOf(window_)->Active());

  // Open again and choose "Little (13)" with press, drag and release.
  const PopupLine& little = MenuBarOf(window_)->Entries()[0].lines[4];
  Button(game.left + 5, 8, true);
  Button(popup.left + 30, popup.top + little.top + 5, false);
  got = Drain();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_COMMAND);
  EXPECT_EQ(got[0].wParam, qo::CommandLittle);
  EXPECT_EQ(got[1].message, WM_PAINT);
}

TEST_F(Backend, ALoneAltOpensTheMenuAltWithKeysDoesNotAltF4Closes) {
  // Both Alt keys, each on a window of its own (Alt+F4 closes it).
  const struct {
    SDL_Keycode key;
    Uint16 mod;
  } alts[] = {{SDLK_LALT, KMOD_LALT}, {SDLK_RALT, KMOD_RALT}};
  for (const auto& alt : alts) {
    SCOPED_TRACE(alt.key == SDLK_LALT ? "left Alt" : "right Alt");
    if (NativeWindow(window_) == nullptr) {
      TearDown();
      SetUp();
    }
    Key(alt.key);
    Key(alt.key, false);
    Key(SDLK_RIGHT);
    Key(SDLK_RETURN);  // "About"
    Key(alt.key);
    Key(SDLK_a, true, alt.mod);  // Alt with a key is no lone Alt, and not the game's
    Key(alt.key, false);
    Key(SDLK_F4, true, alt.mod);
    std::vector<unsigned> commands;
    bool closed = false;
    for (const Msg& m : Input()) {
      if (m.message == WM_COMMAND) commands.push_back(static_cast<unsigned>(m.wParam));
      if (m.message == WM_CLOSE) closed = true;
      EXPECT_NE(m.message, WM_KEYDOWN) << "menu keys never reach the game: " << m.wParam;
      EXPECT_FALSE(MenuBarOf(window_)->Active());
      DispatchMessageA(&m);
    }
    EXPECT_EQ(commands, std::vector<unsigned>{qo::CommandAbout});
    EXPECT_TRUE(closed);
    EXPECT_EQ(NativeWindow(window_), nullptr) << "WM_CLOSE's default destroys the window";
  }
}

// What comes between Alt's press and release under window managers, as SDL
// hands it on; only a tap with nothing in between enters the menu.
TEST_F(Backend, AltEntersTheMenuOnlyWhenNothingCameBetweenPressAndRelease) {
  enum class Ev {
    Click,
    Wheel,
    Motion,
    Moved,
    FocusLost,
    FocusGained,
    OtherKey,
    LeaveGrab,
    FocusOutGrab,
    EnterUngrab,
    FocusInUngrab,
    LeaveNormal,
    RawButton,
    RawButtonUp,
    RawMotion,
    Reported,  // X11's KeyPress for the Alt that SDL reports next
  };
  struct Case {
    const char* what;
    std::vector<Ev> before;   // ahead of the Alt press
    std::vector<Ev> between;  // between the press and the release
    bool menuActive;
  };
  using enum Ev;
  const Case cases[] = {
      {"a lone tap", {Reported}, {}, true},
      {"a tap with the pointer moving", {Reported}, {Motion, RawMotion}, true},
      {"a tap while the pointer leaves the window", {Reported}, {LeaveNormal}, true},
      {"Alt+click (passed on)", {Reported}, {Click}, false},
      {"Alt with the wheel", {Reported}, {Wheel}, false},
      {"Alt+drag seen as a move", {Reported}, {Moved}, false},
      {"Alt+drag seen as grab crossings", {Reported}, {LeaveGrab, FocusOutGrab}, false},
      {"a grab's end only", {Reported}, {EnterUngrab, FocusInUngrab}, false},
      {"Alt+click taken whole by the manager", {Reported}, {RawButton}, false},
      {"a raw release only", {Reported}, {RawButtonUp}, false},
      {"Alt with another key", {Reported}, {OtherKey}, false},
      {"Alt while the focus goes", {Reported}, {FocusLost}, false},
      // Alt+Tab back: the focus, then an Alt press SDL makes up.
      {"Alt+Tab back into the window", {FocusGained}, {}, false},
      {"a tap once the focus came", {FocusGained, Reported}, {}, true},
  };
  for (const Case& c : cases) {
    Uint32 id = Id();
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    auto push = [&](Ev ev) {
      XEvent x{};
      SDL_Event e = wheel;
      switch (ev) {
        case Click:
          this->Click(200, 200);
          return;
        case Wheel:
          break;
        case Motion:
          this->Motion(210, 210);
          return;
        case Moved:
        case FocusLost:
        case FocusGained:
          WindowEvent(ev == Moved       ? SDL_WINDOWEVENT_MOVED
                      : ev == FocusLost ? SDL_WINDOWEVENT_FOCUS_LOST
                                        : SDL_WINDOWEVENT_FOCUS_GAINED);
          return;
        case OtherKey:
          Key(SDLK_a, true, KMOD_LALT);
          return;
        case LeaveGrab:
        case EnterUngrab:
        case LeaveNormal:
          x.type = ev == EnterUngrab ? EnterNotify : LeaveNotify;
          x.xcrossing.mode = ev == LeaveGrab ? NotifyGrab : ev == EnterUngrab ? NotifyUngrab : 0;
          X11Event(x);
          return;
        case FocusOutGrab:
        case FocusInUngrab:
          x.type = ev == FocusOutGrab ? FocusOut : FocusIn;
          x.xfocus.mode = ev == FocusOutGrab ? NotifyGrab : NotifyUngrab;
          X11Event(x);
          return;
        case RawButton:
        case RawButtonUp:
        case RawMotion:
          x.type = GenericEvent;
          x.xcookie.evtype = ev == RawButton     ? XI_RawButtonPress
                             : ev == RawButtonUp ? XI_RawButtonRelease
                                                 : XI_RawMotion;
          X11Event(x);
          return;
        case Reported:
          x.type = KeyPress;
          X11Event(x);
          return;
      }
      SDL_PushEvent(&e);
    };
    push(Wheel);  // a fresh start: no focus just gained, no Alt armed
    for (Ev ev : c.before) push(ev);
    Key(SDLK_LALT, true, KMOD_LALT);
    for (Ev ev : c.between) push(ev);
    XEvent release{};  // X11 reports the release too, ahead of SDL's event
    release.type = KeyRelease;
    X11Event(release);
    Key(SDLK_LALT, false);
    for (const Msg& m : Input()) EXPECT_NE(m.message, WM_COMMAND) << c.what;
    EXPECT_EQ(MenuBarOf(window_)->Active(), c.menuActive) << c.what;
    if (MenuBarOf(window_)->Active()) {
      Key(SDLK_F10);
      Input();
    }
    ASSERT_FALSE(MenuBarOf(window_)->Active()) << c.what;
  }
}

TEST_F(Backend, MenuCommandByKeyboardIsPosted) {
  Key(SDLK_F10);
  Key(SDLK_DOWN);
  Key(SDLK_RETURN);
  std::vector<Msg> got = Input();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_COMMAND);
  EXPECT_EQ(got[0].wParam, qo::CommandNew);
  EXPECT_EQ(got[0].lParam, 0);
}

TEST_F(Backend, CheckMenuItemMarksTheItem) {
  CheckMenuItem(GetMenu(window_), qo::CommandMedium, true);
  EXPECT_TRUE(MenuBarOf(window_)->IsChecked(qo::CommandMedium));
  CheckMenuItem(GetMenu(window_), qo::CommandMedium, false);
  EXPECT_FALSE(MenuBarOf(window_)->IsChecked(qo::CommandMedium));
}

TEST_F(Backend, CloseBoxDestroysTheWindowWithWmDestroy) {
  WindowEvent(SDL_WINDOWEVENT_CLOSE);
  SetTimer(window_, 1, 10);
  std::vector<Msg> got = Input();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_CLOSE);
  seen.clear();
  DispatchMessageA(&got[0]);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, WM_CLOSE);
  EXPECT_EQ(seen[1].message, WM_DESTROY) << "sent before DefWindowProcA returns";
  EXPECT_EQ(NativeWindow(window_), nullptr);
  EXPECT_EQ(GetMenu(window_), nullptr);
  // Its timers went with it: nothing is left to wait for but the quit.
  PostQuitMessage(0);
  Msg m;
  EXPECT_FALSE(GetMessageA(&m));
}

TEST_F(Backend, ExposedAndRestoredWindowsArePaintedUntilValidated) {
  WindowEvent(SDL_WINDOWEVENT_EXPOSED);
  SDL_PumpEvents();
  Msg m;
  ASSERT_TRUE(GetMessageA(&m));
  EXPECT_EQ(m.message, WM_PAINT);
  ASSERT_TRUE(GetMessageA(&m));
  EXPECT_EQ(m.message, WM_PAINT) << "again, while not validated";
  ValidateRect(window_);
  ASSERT_TRUE(GetMessageA(&m));
  EXPECT_EQ(m.message, WM_TIMER);
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  WindowEvent(SDL_WINDOWEVENT_EXPOSED);
  EXPECT_TRUE(Drain().empty()) << "no paint while minimized";
  WindowEvent(SDL_WINDOWEVENT_RESTORED);
  std::vector<Msg> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_PAINT);
}

// A press in the client area while a menu is open closes the menu and is the
// window's press as well; one on the bar or the pop-up stays the menu's.
TEST_F(Backend, PressInTheClientAreaClosesAnOpenMenuAndReachesTheWindow) {
  const Rect game = MenuBarOf(window_)->Entries()[0].rect;
  const Rect popup = MenuBarOf(window_)->Entries()[0].popupRect;
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"pop-up clicked open", [&] { Click(game.left + 5, 8); }},
      {"bar from the keyboard",
       [&] {
         Key(SDLK_F10);
         Key(SDLK_F10, false);
       }},
      {"pop-up from the keyboard",
       [&] {
         Key(SDLK_F10);
         Key(SDLK_DOWN);
       }},
  };
  for (const Case& c : cases) {
    c.open();
    EXPECT_TRUE(Input().empty()) << c.name;
    ASSERT_TRUE(MenuBarOf(window_)->Active()) << c.name;
    Click(popup.right + 40, MenuBarHeight + 200);
    std::vector<Msg> got = Input();
    EXPECT_FALSE(MenuBarOf(window_)->Active()) << c.name;
    ASSERT_EQ(got.size(), 2u) << c.name;
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN) << c.name;
    EXPECT_EQ(got[0].lParam, (popup.right + 40) | 200 << 16) << c.name;
    EXPECT_EQ(got[1].message, WM_LBUTTONUP) << c.name;
  }
}

// The focus lost with a menu open (Alt+Tab away, another window clicked):
// the menu closes, what its pop-up covered is painted again, and the next
// press and key are the game's.
TEST_F(Backend, LosingTheFocusClosesAnOpenMenu) {
  const Rect game = MenuBarOf(window_)->Entries()[0].rect;
  const Rect popup = MenuBarOf(window_)->Entries()[0].popupRect;
  for (const bool popupOpen : {true, false}) {
    SCOPED_TRACE(popupOpen ? "pop-up open" : "bar active");
    if (popupOpen) {
      Click(game.left + 5, 8);
    } else {
      Key(SDLK_F10);
      Key(SDLK_F10, false);
    }
    Drain();
    ASSERT_TRUE(MenuBarOf(window_)->Active());
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    std::vector<Msg> got = Drain();
    EXPECT_FALSE(MenuBarOf(window_)->Active());
    EXPECT_FALSE(MenuBarOf(window_)->PopupShown());
    if (popupOpen) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].message, WM_PAINT);
    }
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Click(popup.left + 10, popup.top + 10);  // where the pop-up was
    Key(SDLK_ESCAPE);
    got = Input();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(got[1].message, WM_LBUTTONUP);
    EXPECT_EQ(got[2].message, WM_KEYDOWN);
    EXPECT_EQ(got[2].wParam, VK_ESCAPE);
  }
}

// Only an Escape with no menu active reaches the window: two to leave a
// pop-up opened with the mouse, the third is the game's.
TEST_F(Backend, EscapeStepsOutOfTheMenuOneLevelAtATime) {
  const Rect game = MenuBarOf(window_)->Entries()[0].rect;
  Click(game.left + 5, 8);
  std::vector<std::pair<unsigned, WParam>> got;
  for (int i = 0; i < 3; ++i) {
    Key(SDLK_ESCAPE);
    Key(SDLK_ESCAPE, false);
    for (const Msg& m : Input(true)) got.emplace_back(m.message, m.wParam);
    EXPECT_EQ(MenuBarOf(window_)->Active(), i == 0) << "after Escape " << i + 1;
    EXPECT_FALSE(MenuBarOf(window_)->PopupShown());
  }
  const std::vector<std::pair<unsigned, WParam>> expected = {
      {WM_KEYUP, VK_ESCAPE},  // the second Escape's release, with the menu left
      {WM_KEYDOWN, VK_ESCAPE},
      {WM_CHAR, 27},
      {WM_KEYUP, VK_ESCAPE},
  };
  EXPECT_EQ(got, expected);
}

// X11 sends the letter of Alt+letter as text too; the window gets no
// character for it. AltGr (the mode switch) still types.
TEST_F(Backend, KeysWithAltTypeNoCharacter) {
  Key(SDLK_t);
  Text("t");
  Key(SDLK_a, true, KMOD_LALT);
  Text("a");
  Key(SDLK_a, true, KMOD_RALT);
  Text("a");
  Key(SDLK_q, true, KMOD_MODE);
  Text("@");
  Key(SDLK_o);
  Text("o");
  std::string typed;
  for (const Msg& m : Input(true)) {
    if (m.message == WM_CHAR) typed.push_back(static_cast<char>(m.wParam));
  }
  EXPECT_EQ(typed, "t@o");
}

TEST_F(Backend, TheClassCursorOverTheClientAreaTheArrowOverTheMenu) {
  const Rect game = MenuBarOf(window_)->Entries()[0].rect;
  struct Step {
    const char* what;
    std::function<void()> act;
    bool arrow;
  };
  const Rect popup = MenuBarOf(window_)->Entries()[0].popupRect;
  const Step steps[] = {
      {"over the client area", [&] { Motion(200, MenuBarHeight + 100); }, false},
      {"over the bar", [&] { Motion(200, 5); }, true},
      {"back down", [&] { Motion(200, MenuBarHeight); }, false},
      {"Game clicked open", [&] { Click(game.left + 5, 8); }, true},
      {"on the pop-up", [&] { Motion(popup.left + 10, popup.top + 30); }, true},
      {"beside the pop-up", [&] { Motion(popup.right + 10, popup.top + 30); }, false},
      {"on the pop-up again", [&] { Motion(popup.left + 10, popup.top + 30); }, true},
      {"the pop-up closes under it",
       [&] {
         Key(SDLK_ESCAPE);
         Key(SDLK_ESCAPE);
       },
       false},
  };
  for (const Step& step : steps) {
    step.act();
    Drain();
    EXPECT_EQ(ArrowCursorShown(window_), step.arrow) << step.what;
  }
}

// Each pixel of the window, menu and pop-up included, is an N x N block of
// the picture at zoom 1; the window is N times as large, the client area
// the game sees is not.
TEST_F(Backend, ZoomedScreenIsTheOneTimesPictureScaled) {
  int width1 = 0, height1 = 0;
  std::vector<std::uint32_t> one;
  // Every zoom the window can take.
  for (int zoom = 1; zoom <= 8; ++zoom) {
    OpenWindow(zoom);
    ASSERT_EQ(ZoomOf(window_), zoom);
    EXPECT_EQ(ClientWidth(window_), 481);
    EXPECT_EQ(ClientHeight(window_), 381);
    int w = 0, h = 0;
    SDL_GetWindowSize(NativeWindow(window_), &w, &h);
    EXPECT_EQ(w, 481 * zoom);
    EXPECT_EQ(h, (MenuBarHeight + 381) * zoom);
    // Placed within reach: on each axis where the framed window fits the
    // usable area it lies inside it, else its frame starts at the area's
    // start (a frame of 3 on the sides and below, 21 above).
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int left = 0, top = 0;
    SDL_GetWindowPosition(NativeWindow(window_), &left, &top);
    if (w + 6 <= usable.w) {
      EXPECT_GE(left - 3, usable.x) << "zoom " << zoom;
      EXPECT_LE(left + w + 3, usable.x + usable.w) << "zoom " << zoom;
    } else {
      EXPECT_EQ(left - 3, usable.x) << "zoom " << zoom;
    }
    if (h + 24 <= usable.h) {
      EXPECT_GE(top - 21, usable.y) << "zoom " << zoom;
      EXPECT_LE(top + h + 3, usable.y + usable.h) << "zoom " << zoom;
    } else {
      EXPECT_EQ(top - 21, usable.y) << "zoom " << zoom;
    }
    PaintPattern();
    // The Game pop-up open, its "Little (13)" line lit; pointer positions
    // are the screen's, divided back.
    const Rect game = MenuBarOf(window_)->Entries()[0].rect;
    const Rect popup = MenuBarOf(window_)->Entries()[0].popupRect;
    const PopupLine& line = MenuBarOf(window_)->Entries()[0].lines[4];
    Click((game.left + 5) * zoom, 8 * zoom);
    Motion((popup.left + 30) * zoom, (popup.top + line.top + 2) * zoom + zoom - 1);
    Drain();
    ASSERT_TRUE(MenuBarOf(window_)->PopupShown()) << zoom;
    ASSERT_EQ(MenuBarOf(window_)->SelectedItem(), 4) << zoom;
    int sw = 0, sh = 0;
    const std::vector<std::uint32_t> screen = Screen(&sw, &sh);
    if (zoom == 1) {
      one = screen;
      width1 = sw;
      height1 = sh;
      continue;
    }
    ASSERT_EQ(sw, width1 * zoom);
    ASSERT_EQ(sh, height1 * zoom);
    int differ = 0;
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) {
        differ += screen[static_cast<size_t>(y * sw + x)] !=
                  one[static_cast<size_t>(y / zoom * width1 + x / zoom)];
      }
    }
    EXPECT_EQ(differ, 0) << "pixels off the scaled picture at zoom " << zoom;
  }
}

// F11 makes the window full screen: the whole window (bar and client) at the
// largest zoom the display fits (the dummy driver's 1024 x 768 gives 1),
// centred on black; presses map to the window's pixels, those on the black
// reach nothing, not even an open menu; F11 again closes the menu and gives
// the window back at its zoom.
TEST_F(Backend, FullScreenCentresTheWindowOnBlackAndMapsThePointer) {
  PaintPattern();
  Drain();
  int width = 0, height = 0;
  const std::vector<std::uint32_t> window = Screen(&width, &height);
  ASSERT_EQ(width, 481);
  ASSERT_EQ(height, MenuBarHeight + 381);
  Key(SDLK_F11);
  Key(SDLK_F11, false);
  EXPECT_TRUE(Input().empty()) << "F11 is the window layer's key";
  ASSERT_TRUE(FullScreenOf(window_));
  EXPECT_EQ(ZoomOf(window_), 1);
  constexpr int Left = (1024 - 481) / 2;
  constexpr int Top = (768 - 400) / 2;
  EXPECT_EQ(FrameOriginOf(window_).x, Left);
  EXPECT_EQ(FrameOriginOf(window_).y, Top);
  int sw = 0, sh = 0;
  const std::vector<std::uint32_t> full = Screen(&sw, &sh);
  ASSERT_EQ(sw, 1024);
  ASSERT_EQ(sh, 768);
  int stray = 0;
  int differ = 0;
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      const std::uint32_t p = full[static_cast<size_t>(y * sw + x)];
      if (x < Left || x >= Left + width || y < Top || y >= Top + height) {
        stray += p != 0;
      } else {
        differ += p != window[static_cast<size_t>((y - Top) * width + x - Left)];
      }
    }
  }
  EXPECT_EQ(stray, 0) << "pixels outside the frame that are not black";
  EXPECT_EQ(differ, 0) << "pixels of the frame that differ from the window's";

  Click(Left + 7, Top + MenuBarHeight + 300);
  for (const auto& [x, y] : {std::pair{Left - 1, Top + 200}, std::pair{Left + 481, Top + 200},
                             std::pair{Left + 200, Top - 1}, std::pair{Left + 200, Top + 400}}) {
    Click(x, y);
  }
  std::vector<LParam> presses;
  for (const Msg& m : Input()) {
    if (m.message == WM_LBUTTONDOWN) presses.push_back(m.lParam);
  }
  EXPECT_EQ(presses, (std::vector<LParam>{7 | 300 << 16})) << "only the press on the frame";
  // The Game pop-up opened in full screen; a press on the black leaves it.
  const Rect game = MenuBarOf(window_)->Entries()[0].rect;
  Click(Left + game.left + 5, Top + 8);
  Drain();
  ASSERT_TRUE(MenuBarOf(window_)->PopupShown());
  Click(Left - 10, Top + 100);
  Drain();
  EXPECT_TRUE(MenuBarOf(window_)->PopupShown());

  Key(SDLK_F11);
  Key(SDLK_F11, false);
  EXPECT_TRUE(Input().empty());
  EXPECT_FALSE(FullScreenOf(window_));
  EXPECT_FALSE(MenuBarOf(window_)->Active()) << "F11 closes the menu";
  int back = 0, backHeight = 0;
  EXPECT_EQ(Screen(&back, &backHeight), window) << "the window as it was";
  EXPECT_EQ(back, 481);
  Click(7, MenuBarHeight + 300);
  presses.clear();
  for (const Msg& m : Input()) {
    if (m.message == WM_LBUTTONDOWN) presses.push_back(m.lParam);
  }
  EXPECT_EQ(presses, (std::vector<LParam>{7 | 300 << 16}));
}

// A zoomed window goes full screen at the zoom the display gives, and comes
// back at its own.
TEST_F(Backend, FullScreenGivesBackTheWindowsZoom) {
  OpenWindow(2);
  SetFullScreen(window_, true);
  Drain();
  EXPECT_EQ(ZoomOf(window_), 1);
  SetFullScreen(window_, false);
  Drain();
  EXPECT_EQ(ZoomOf(window_), 2);
  int w = 0, h = 0;
  SDL_GetWindowSize(NativeWindow(window_), &w, &h);
  EXPECT_EQ(w, 962);
  EXPECT_EQ(h, 2 * (MenuBarHeight + 381));
  EXPECT_EQ(FrameOriginOf(window_).x, 0);
}

TEST_F(Backend, ZoomedPointerPositionsAreDividedBack) {
  for (int zoom : {2, 3}) {
    OpenWindow(zoom);
    // Every screen pixel of the block of client pixel (7, 300) gives it.
    Click(7 * zoom, (MenuBarHeight + 300) * zoom);
    Click(7 * zoom + zoom - 1, (MenuBarHeight + 300) * zoom + zoom - 1);
    Click(8 * zoom, (MenuBarHeight + 301) * zoom);
    std::vector<LParam> presses;
    for (const Msg& m : Input()) {
      if (m.message == WM_LBUTTONDOWN) presses.push_back(m.lParam);
    }
    EXPECT_EQ(presses, (std::vector<LParam>{7 | 300 << 16, 7 | 300 << 16, 8 | 301 << 16})) << zoom;
    // The last row of the bar is the bar's.
    Click(400, MenuBarHeight * zoom - 1);
    EXPECT_TRUE(Input().empty()) << zoom;
  }
}

// Many presents in one message reach the screen as one update, after the
// handler and before the next message; the screen then shows all of them:
// it equals the client pixels the presents wrote.
TEST_F(Backend, PresentsReachTheScreenOnceAMessage) {
  // The screen as the updates build it.
  int width = 0, height = 0;
  std::vector<std::uint32_t> shown = Screen(&width, &height);
  ObserveScreenUpdates([&](const SDL_Surface& s, const SDL_Rect& r) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        shown[static_cast<size_t>(y * width + x)] = PixelOf(s, x, y);
      }
    }
  });
  // Timer 7 paints 70 rectangles, each presented, as a new board does.
  constexpr unsigned Board = 7;
  int round = 0;
  int checked = 0;
  SetTimer(window_, Board, 10);
  Msg m;
  int before = ScreenUpdateCount();
  while (round < 5 && GetMessageA(&m)) {
    EXPECT_EQ(ClientOf(shown, width), ClientPixels()) << "the screen is behind the window";
    ++checked;
    const int updates = ScreenUpdateCount() - before;
    EXPECT_LE(updates, 1) << "updates for one message";
    before = ScreenUpdateCount();
    if (m.message != WM_TIMER || m.wParam != Board) continue;
    ++round;
    const int presents = PresentCount();
    for (int i = 0; i < 70; ++i) {
      PaintClientRect(gfx::Rgb(i * 3, round * 40, 255 - i), (i * 37 + round * 11) % 440,
                      (i * 53) % 340, 40, 40);
    }
    EXPECT_EQ(PresentCount(), presents + 70);
    EXPECT_EQ(ScreenUpdateCount(), before) << "nothing on the screen while the handler runs";
  }
  KillTimer(window_, Board);
  EXPECT_EQ(round, 5);
  EXPECT_GT(checked, 5);
}

// A present pushes what it changed and nothing else: drawing the same pixels
// again pushes nothing; a tile and a far-off digit are two rectangles, not
// the box around both; a band redrawn whole with one pixel changed pushes
// that pixel.
TEST_F(Backend, PresentsPushOnlyWhatChanged) {
  for (int zoom : {1, 2}) {
    OpenWindow(zoom);
    std::vector<SDL_Rect> rects;
    ObserveScreenUpdates([&](const SDL_Surface&, const SDL_Rect& r) { rects.push_back(r); });
    const auto pushed = [&](const std::function<void()>& draw) {
      rects.clear();
      draw();
      FlushScreen();
      return rects;
    };
    pushed([&] { PaintClient(gfx::Rgb(0, 0, 0)); });
    const auto strip = [&](gfx::Dc dc) {
      gfx::Brush face = gfx::CreateSolidBrush(gfx::Rgb(212, 208, 200));
      gfx::Pen pen = gfx::CreatePen(gfx::Rgb(212, 208, 200));
      gfx::SelectObject(dc, face);
      gfx::SelectObject(dc, pen);
      gfx::Rectangle(dc, 0, 361, 481, 381);
      gfx::DeleteObject(face);
      gfx::DeleteObject(pen);
    };
    const auto present = [&](int tileColour, int digitX) {
      gfx::Dc dc = gfx::GetDC(window_);
      strip(dc);
      gfx::SetPixel(dc, digitX, 370, gfx::Rgb(0, 0, 255));
      gfx::ReleaseDC(window_, dc);
      PaintClientRect(gfx::Rgb(tileColour, 0, 0), 40, 30, 30, 20);
    };
    const long long before = PushedPixelCount();
    pushed([&] { present(200, 150); });
    EXPECT_EQ(PushedPixelCount() - before, (600 + 481 * 20) * zoom * zoom)
        << "the first strip is all new";

    EXPECT_TRUE(pushed([&] { present(200, 150); }).empty()) << "the same picture again";
    const int updates = ScreenUpdateCount();
    EXPECT_TRUE(pushed([&] { present(200, 150); }).empty());
    EXPECT_EQ(ScreenUpdateCount(), updates);

    // A new tile colour and the digit moved from x = 150 to 152: the tile
    // and the three columns between the two digits' pixels, in two rects.
    std::vector<SDL_Rect> got = pushed([&] { present(90, 152); });
    ASSERT_EQ(got.size(), 2u) << zoom;
    std::sort(got.begin(), got.end(),
              [](const SDL_Rect& a, const SDL_Rect& b) { return a.y < b.y; });
    const auto same = [zoom](const SDL_Rect& r, int x, int y, int w, int h) {
      return r.x == x * zoom && r.y == y * zoom && r.w == w * zoom && r.h == h * zoom;
    };
    EXPECT_TRUE(same(got[0], 40, MenuBarHeight + 30, 30, 20))
        << got[0].x << "," << got[0].y << " " << got[0].w << "x" << got[0].h;
    EXPECT_TRUE(same(got[1], 150, MenuBarHeight + 370, 3, 1))
        << got[1].x << "," << got[1].y << " " << got[1].w << "x" << got[1].h;
    // And the screen shows the client area.
    int width = 0, height = 0;
    const std::vector<std::uint32_t> screen = Screen(&width, &height);
    const std::vector<std::uint32_t> client = ClientPixels();
    int differ = 0;
    for (int y = 0; y < 381; ++y) {
      for (int x = 0; x < 481; ++x) {
        differ += screen[static_cast<size_t>(((MenuBarHeight + y) * width + x) * zoom)] !=
                  client[static_cast<size_t>(y * 481 + x)];
      }
    }
    EXPECT_EQ(differ, 0) << zoom;
    ObserveScreenUpdates(nullptr);
  }
}

// Timers run on real time: only their order and lower bounds are checked.
TEST_F(Backend, TimersTickInDeadlineOrderRestartAndStop) {
  KillTimer(window_, Sentinel);
  const Uint64 start = SDL_GetTicks64();
  SetTimer(window_, 1, 60);
  SetTimer(window_, 2, 20);
  SetTimer(window_, 3, 15);
  KillTimer(window_, 3);  // stopped: never ticks
  Msg m;
  ASSERT_TRUE(GetMessageA(&m));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_GE(SDL_GetTicks64() - start, 20u);
  // Restarted with a longer period: a full new period from now.
  const Uint64 restarted = SDL_GetTicks64();
  SetTimer(window_, 1, 90);
  std::vector<WParam> ids;
  while (ids.size() < 20 && GetMessageA(&m)) {
    if (m.message != WM_TIMER) continue;
    ids.push_back(m.wParam);
    if (m.wParam == 1) break;
  }
  EXPECT_GE(SDL_GetTicks64() - restarted, 90u);
  EXPECT_EQ(ids.back(), 1u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 3u), 0);
  KillTimer(window_, 1);
  KillTimer(window_, 2);
  SetTimer(window_, Sentinel, 10);
}

TEST(InputMap, VirtualKeys) {
  const std::pair<SDL_Keycode, unsigned> cases[] = {
      {SDLK_ESCAPE, 27}, {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_BACKSPACE, 8},
      {SDLK_a, 'A'},     {SDLK_z, 'Z'},     {SDLK_0, '0'},       {SDLK_9, '9'},
      {SDLK_F1, 0x70},   {SDLK_F12, 0x7B},  {SDLK_LEFT, 0x25},   {SDLK_DOWN, 0x28},
      {SDLK_KP_0, 0x60}, {SDLK_KP_9, 0x69}, {SDLK_SPACE, 0x20},  {SDLK_PRINTSCREEN, 0},
  };
  for (const auto& [key, vk] : cases) EXPECT_EQ(VirtualKeyOf(key), vk) << SDL_GetKeyName(key);
}

TEST(InputMap, WesternBytes) {
  const std::pair<const char*, std::string> cases[] = {
      {"Az 09~", "Az 09~"},
      {"\x1F\x7F", ""},                  // control characters
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},  // U+00A0 and U+00FF, the range's ends
      {"\xC2\x9F", ""},                  // U+009F: a C1 control
      {"\xE2\x82\xAC", ""},              // the euro sign: outside the range
      {"\xF0\x9F\x98\x80x", "x"},        // an emoji, then x
      {"\xC3", ""},                      // cut short
      {"\xC3(", "("},                    // broken: the next byte still counts
      {"\xC1\x81", ""},                  // overlong 'A'
      {"\x80\xBFok", "ok"},              // stray continuation bytes
  };
  for (const auto& [utf8, bytes] : cases) EXPECT_EQ(WesternBytesOf(utf8), bytes) << utf8;
}

}  // namespace
}  // namespace win::sdl
