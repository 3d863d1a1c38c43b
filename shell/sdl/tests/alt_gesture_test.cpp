// When Alt's press and release make the lone tap that enters the menu: the
// gestures window managers make with Alt around it, and the Alt press that
// comes with the focus.
#include "shell/sdl/alt_gesture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace win::sdl {
namespace {

using enum AltInput;

struct Step {
  AltInput input;
  std::uint32_t time;
};

struct Case {
  const char* what;
  std::vector<Step> steps;
  bool tap;  // what the last step (an Alt release) gives
};

// X11 reports each key press itself (KeyReported) just ahead of SDL's event.
const Case cases[] = {
    {"a lone tap", {{AltDown, 100}, {AltUp, 180}}, true},
    {"a lone tap, reported", {{KeyReported, 100}, {AltDown, 100}, {AltUp, 180}}, true},
    {"a second tap after a first",
     {{AltDown, 100}, {AltUp, 180}, {AltDown, 300}, {AltUp, 380}},
     true},
    {"a release without a press", {{AltUp, 100}}, false},
    {"Alt with another key", {{AltDown, 100}, {KeyDown, 120}, {AltUp, 180}}, false},
    {"Alt+click", {{AltDown, 100}, {Button, 120}, {AltUp, 180}}, false},
    {"Alt with a button release only", {{AltDown, 100}, {Button, 150}, {AltUp, 180}}, false},
    {"Alt+drag that moves the window", {{AltDown, 100}, {Moved, 150}, {AltUp, 180}}, false},
    {"Alt with a manager's grab (crossings only)",
     {{AltDown, 100}, {Grab, 120}, {Grab, 160}, {AltUp, 180}},
     false},
    {"Alt while the focus goes", {{AltDown, 100}, {FocusLost, 120}, {AltUp, 180}}, false},
    {"Alt while the focus goes and comes back",
     {{AltDown, 100}, {FocusLost, 120}, {FocusGained, 150}, {AltUp, 180}},
     false},
    {"a tap after a cancelled one",
     {{AltDown, 100}, {Button, 120}, {AltUp, 180}, {AltDown, 300}, {AltUp, 380}},
     true},
    // Alt+Tab back into the window: the focus, then an Alt press made up
    // for the held key, with no report behind it, then the real release.
    {"Alt+Tab back, keys reported",
     {{KeyReported, 10},
      {AltDown, 10},
      {AltUp, 20},
      {FocusLost, 500},
      {FocusGained, 900},
      {AltDown, 900},
      {AltUp, 960}},
     false},
    {"Alt+Tab back, made-up press a little later",
     {{KeyReported, 10},
      {AltDown, 10},
      {AltUp, 20},
      {FocusGained, 900},
      {AltDown, 950},
      {AltUp, 990}},
     false},
    {"Alt+Tab back where no keys are reported",
     {{FocusGained, 900}, {AltDown, 900 + AltGesture::SameMomentMs}, {AltUp, 960}},
     false},
    {"a tap after Alt+Tab back",
     {{KeyReported, 10},
      {FocusGained, 900},
      {AltDown, 900},
      {AltUp, 960},
      {KeyReported, 2000},
      {AltDown, 2000},
      {AltUp, 2080}},
     true},
    {"a reported tap soon after the focus",
     {{KeyReported, 10}, {FocusGained, 900}, {KeyReported, 905}, {AltDown, 905}, {AltUp, 980}},
     true},
    {"a tap well after the focus where no keys are reported",
     {{FocusGained, 900}, {AltDown, 900 + AltGesture::SameMomentMs + 1}, {AltUp, 1000}},
     true},
    {"a tap after a click that gave the focus",
     {{KeyReported, 10},
      {FocusGained, 900},
      {Button, 900},
      {Button, 950},
      {AltDown, 952},
      {AltUp, 1000}},
     true},
    {"a tap after a key typed in the new focus",
     {{FocusGained, 900}, {KeyDown, 901}, {AltDown, 905}, {AltUp, 1000}},
     true},
    {"the clock wrapping between focus and press",
     {{FocusGained, 0xFFFFFFFAu}, {AltDown, 3}, {AltUp, 90}},
     false},
};

TEST(AltGesture, TapsOnlyWhenNothingHappenedBetweenPressAndRelease) {
  for (const Case& c : cases) {
    AltGesture gesture;
    bool tap = false;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      tap = gesture.Feed(c.steps[i].input, c.steps[i].time);
      if (i + 1 < c.steps.size() && c.steps[i].input != AltUp) {
        EXPECT_FALSE(tap) << c.what << ": only an Alt release taps (step " << i << ")";
      }
    }
    EXPECT_EQ(tap, c.tap) << c.what;
    EXPECT_FALSE(gesture.Armed()) << c.what << ": the release disarms";
  }
}

}  // namespace
}  // namespace win::sdl
