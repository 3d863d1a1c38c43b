// Whether an Alt press and release is a lone Alt tap, the one that enters or
// leaves the menu bar. Window managers use Alt with the mouse (Alt+drag
// moves a window, Alt+click too) and Alt+Tab to switch windows; the game
// then sees Alt go down and up around a gesture that was not meant for it.
// The tap counts only when nothing happened between the press and the
// release: no mouse button or wheel, no other key, no focus change, no
// window move, no grab by the window manager. An Alt press that comes with a
// focus gain (the manager or SDL makes it up for an Alt held while another
// window had the focus) arms nothing.
//
// Pure: the events come in as the window system reported them, with their
// times, so that tests can drive it with sequences.
#pragma once

#include <cstdint>

namespace win::sdl {

enum class AltInput {
  AltDown,      // an Alt key went down (not a repeat)
  AltUp,        // an Alt key went up
  KeyDown,      // any other key went down
  KeyReported,  // the window system itself reported a key press (X11 KeyPress)
  Button,       // a mouse button pressed or released, or the wheel turned
  Moved,        // the window moved
  Grab,         // the window manager grabbed or released the pointer or keyboard
  FocusGained,
  FocusLost,
};

class AltGesture {
 public:
  // Feeds one event at `timeMs`; true when it completes a lone Alt tap.
  bool Feed(AltInput input, std::uint32_t timeMs);
  // An Alt press is down and nothing has cancelled it yet.
  bool Armed() const { return armed_; }

  // An Alt press this soon after a focus gain came with it: made up for a
  // key that went down elsewhere, where no key reports tell.
  static constexpr std::uint32_t SameMomentMs = 10;

 private:
  bool armed_ = false;
  // The focus came and no press has been seen since.
  bool focusFresh_ = false;
  std::uint32_t focusTime_ = 0;
  // The window system reports its key presses (ahead of SDL's own events),
  // so a press without a report is one SDL made up.
  bool keysReported_ = false;
};

}  // namespace win::sdl
