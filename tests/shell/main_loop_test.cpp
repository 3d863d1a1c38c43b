// The program's own message loop, as the real backends run it: a key press
// reaches the game as the character it types (through TranslateMessage),
// and the loop ends with the quit request's code.
#include "tests/shell/game_fixture.h"

namespace qo::test {
namespace {

TEST_F(GameTest, TheMainLoopTypesKeyPressesAndEndsWithTheQuitCode) {
  ReachNameEntry();
  hl::KeyDown('A', 'A');
  hl::KeyDown('B', 'b');
  hl::KeyDown(win::VK_BACK);
  hl::KeyDown('C', 'c');
  hl::KeyDown(win::VK_ESCAPE);
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(hl::LastQuitCode(), 0);
  ASSERT_EQ(game.pendingNameLength, 2);
  EXPECT_EQ(game.pendingName[0], 'A');
  EXPECT_EQ(game.pendingName[1], 'c');
}

}  // namespace
}  // namespace qo::test
