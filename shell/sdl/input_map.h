// What SDL's keyboard gives, in the window layer's terms: virtual-key codes
// and single-byte characters of the Western code page (Windows-1252).
#pragma once

#include <SDL_keycode.h>

#include <string>

namespace win::sdl {

// The virtual-key code of an SDL key, 0 for keys that have none here.
unsigned VirtualKeyOf(SDL_Keycode key);

// The Western code page bytes of UTF-8 text: U+0020 to U+007E and U+00A0 to
// U+00FF become the byte of the same value; every other character,
// malformed sequences included, gives nothing.
std::string WesternBytesOf(const char* utf8);

}  // namespace win::sdl
