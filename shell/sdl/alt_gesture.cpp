#include "shell/sdl/alt_gesture.h"

namespace win::sdl {

bool AltGesture::Feed(AltInput input, std::uint32_t timeMs) {
  switch (input) {
    case AltInput::AltDown:
      if (focusFresh_) {
        // No report came ahead of this press, or it came at the very moment
        // of the focus: Alt was already down when the window got the focus.
        const bool madeUp = keysReported_ || timeMs - focusTime_ <= SameMomentMs;
        focusFresh_ = false;
        armed_ = !madeUp;
        return false;
      }
      armed_ = true;
      return false;
    case AltInput::AltUp: {
      const bool tap = armed_;
      armed_ = false;
      return tap;
    }
    case AltInput::KeyReported:
      keysReported_ = true;
      focusFresh_ = false;
      return false;
    case AltInput::KeyDown:
    case AltInput::Button:
      focusFresh_ = false;
      armed_ = false;
      return false;
    case AltInput::Moved:
    case AltInput::Grab:
    case AltInput::FocusLost:
      armed_ = false;
      return false;
    case AltInput::FocusGained:
      armed_ = false;
      focusFresh_ = true;
      focusTime_ = timeMs;
      return false;
  }
  return false;
}

}  // namespace win::sdl
