// The menu bar's tracking by mouse and keyboard, its layout, and how the
// painter draws it.
#include "shell/sdl/menu_bar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shell/app.h"

namespace win::sdl {
namespace {

// A fixed width per character makes the layout computable by hand: "Game" is 4 * 8 = 32 pixels of
// text plus 14 of padding, so 46 wide. From x 1 its right edge is 47, the first pixel of "About".
constexpr int CharWidth = 8;
constexpr int Line = 17;

// The game's menu laid out with 8-pixel characters: "Game" covers x 1 to
// 46 of the bar, "About" 47 to 100; the pop-up lies at x 1 to 147 from y 19.
class MenuBarTest : public testing::Test {
 protected:
  MenuBarTest() : bar_(*FindMenuResource("MENU")) {
    // The measuring function is passed in, so these tests depend on no font. The rectangles that
    // presses are tested against come from this call, so it must precede any mouse input.
    bar_.Layout([](const std::string& s) { return static_cast<int>(s.size()) * CharWidth; }, Line,
                481);
  }
  // The middle of pop-up line `i` in window coordinates.
  int LineY(int i) const {
    // Line positions count from the pop-up's top, not the window's, so the bar's height is added.
    // The midpoint is taken from the line itself because separators are lower than text lines.
    const PopupLine& line = bar_.Entries()[0].lines[static_cast<size_t>(i)];
    return MenuBarHeight + (line.top + line.bottom) / 2;
  }
  // Points well inside their targets. PopupX also lies in the column of "About" (47 to 100), so it
  // is the row, below the bar, that makes it a point on the pop-up.
  static constexpr int GameX = 20;
  static constexpr int AboutX = 70;
  static constexpr int BarY = 9;
  static constexpr int PopupX = 60;

  // GoogleTest builds a new fixture for each test, so a menu left open or a check mark set in one
  // test does not reach the next.
  MenuBar bar_;
};

// Pins the geometry the other tests rely on. Right and bottom edges are exclusive, which is why
// the left of "About" equals the right of "Game".
TEST_F(MenuBarTest, LayoutPlacesEntriesAndSizesThePopup) {
  const auto& entries = bar_.Entries();
  // Asserted, not just expected: the lines below index into the vector and must not run if an
  // entry is missing.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "Game");
  EXPECT_TRUE(entries[0].popup);
  EXPECT_EQ(entries[0].rect.left, 1);
  EXPECT_EQ(entries[0].rect.right, 1 + 4 * CharWidth + 14);
  EXPECT_EQ(entries[1].text, "About");
  EXPECT_FALSE(entries[1].popup);
  EXPECT_EQ(entries[1].id, qo::CommandAbout);
  EXPECT_EQ(entries[1].rect.left, entries[0].rect.right);
  ASSERT_EQ(entries[0].lines.size(), 9u);
  EXPECT_TRUE(entries[0].lines[3].separator);
  EXPECT_TRUE(entries[0].lines[7].separator);
  const Rect popup = entries[0].popupRect;
  EXPECT_EQ(popup.left, 1);
  EXPECT_EQ(popup.top, MenuBarHeight);
  // Border, check column, the widest text ("Greatest (69)"), margin, border.
  EXPECT_EQ(popup.right - popup.left, 3 + 17 + 13 * CharWidth + 20 + 3);
  // Seven text lines and two separators of 9 pixels between borders of 3: 3 + 119 + 18 + 3 = 143.
  EXPECT_EQ(popup.bottom - popup.top, 3 + 7 * Line + 2 * 9 + 3);
}

// A press at each edge of the two entries: "Game" x 1 to 46, "About" 47 to
// 100, both y 1 to 17; the bar's other pixels open nothing.
TEST_F(MenuBarTest, PressesAtTheEntriesEdges) {
  // Matches neither entry index, so for such a press the inner loop expects both entries not to be
  // sunken.
  constexpr int None = -1;
  struct Press {
    int x, y;
    int entry;
  };
  // The points come in pairs on both sides of an edge: x 0 and 1, 46 and 47, 100 and 101, y 0 and
  // 1, 17 and 18. An edge moved by one pixel fails at least one of them.
  constexpr Press presses[] = {
      {0, 9, None},  {1, 9, 0},      {46, 9, 0},  {47, 9, 1},     {100, 9, 1},    {101, 9, None},
      {20, 0, None}, {20, 1, 0},     {20, 17, 0}, {20, 18, None}, {70, 0, None},  {70, 1, 1},
      {70, 17, 1},   {70, 18, None}, {1, 17, 0},  {100, 17, 1},   {46, 18, None}, {101, 1, None},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(testing::Message() << "press at " << p.x << ", " << p.y);
    EXPECT_TRUE(bar_.MouseDown(p.x, p.y).consumed) << "the bar's row is the menu's";
    EXPECT_EQ(bar_.Active(), p.entry != None);
    for (int entry = 0; entry < 2; ++entry) {
      EXPECT_EQ(bar_.LookOf(entry) == EntryLook::Sunken, entry == p.entry) << "entry " << entry;
    }
    // Needed between cases: a press on an entry whose pop-up is open closes it, so the press at x
    // 46 would otherwise undo the one at x 1.
    bar_.Close();
  }
}

TEST_F(MenuBarTest, PopupIsPushedLeftToStayInANarrowWindow) {
  // The pop-up is 147 wide and the window 100. Moving it left until it fits would put it at 100 -
  // 147 = -47, so the position stops at 0 and the start of the lines stays visible. This also
  // shows that a bar can be laid out again.
  bar_.Layout([](const std::string& s) { return static_cast<int>(s.size()) * CharWidth; }, Line,
              100);
  EXPECT_EQ(bar_.Entries()[0].popupRect.left, 0);
}

// The press, drag and release way of choosing: one button press covers the whole choice, and the
// command comes with the release.
TEST_F(MenuBarTest, PressOnGameOpensAndReleaseOnAnItemChoosesIt) {
  EXPECT_TRUE(bar_.MouseDown(GameX, BarY).consumed);
  EXPECT_TRUE(bar_.PopupShown());
  // -1 stands for no selected line: opening by mouse selects nothing until the pointer reaches an
  // item.
  EXPECT_EQ(bar_.SelectedItem(), -1);
  EXPECT_EQ(bar_.LookOf(0), EntryLook::Sunken);
  bar_.MouseMove(PopupX, LineY(5));
  EXPECT_EQ(bar_.SelectedItem(), 5);
  const MenuEvent up = bar_.MouseUp(PopupX, LineY(5));
  EXPECT_TRUE(up.consumed);
  EXPECT_EQ(up.command, qo::CommandMedium);
  EXPECT_FALSE(bar_.Active());
  // With no pop-up open the rectangle is empty, so a right edge of 0 tells that it has gone.
  EXPECT_EQ(bar_.PopupRect().right, 0);
}

TEST_F(MenuBarTest, ClickOpensThenClickOnAnItemChoosesIt) {
  bar_.MouseDown(GameX, BarY);
  // Command 0 means that the event chose nothing.
  EXPECT_EQ(bar_.MouseUp(GameX, BarY).command, 0u);
  EXPECT_TRUE(bar_.PopupShown()) << "released on its entry, the pop-up stays";
  bar_.MouseMove(PopupX, LineY(0));
  // The press on an item is not yet the choice; the command is reported once, by the release that
  // follows.
  EXPECT_EQ(bar_.MouseDown(PopupX, LineY(0)).command, 0u);
  EXPECT_EQ(bar_.MouseUp(PopupX, LineY(0)).command, qo::CommandNew);
}

TEST_F(MenuBarTest, ReleaseOnASeparatorOrOutsideSendsNothing) {
  bar_.MouseDown(GameX, BarY);
  // A release that hits no item keeps the pop-up open, so a slip of the pointer does not lose the
  // menu.
  const MenuEvent onSeparator = bar_.MouseUp(PopupX, LineY(3));
  EXPECT_EQ(onSeparator.command, 0u);
  EXPECT_TRUE(bar_.PopupShown());
  bar_.MouseMove(PopupX, LineY(3));
  EXPECT_EQ(bar_.SelectedItem(), -1) << "a separator is never selected";
  bar_.MouseDown(GameX, BarY);  // closes it again
  EXPECT_FALSE(bar_.Active());
  bar_.MouseDown(GameX, BarY);
  const MenuEvent outside = bar_.MouseUp(300, 200);
  EXPECT_EQ(outside.command, 0u);
  EXPECT_TRUE(bar_.PopupShown());
}

TEST_F(MenuBarTest, PressInTheClientAreaClosesTheMenuAndIsPassedOn) {
  // An event that is not consumed is left for the window. The next presses show that closing the
  // menu and consuming the press are separate results: a press away from the menu does the first
  // without the second.
  EXPECT_FALSE(bar_.MouseDown(300, 200).consumed) << "with the menu closed the game gets it";
  bar_.MouseDown(GameX, BarY);
  bar_.MouseUp(GameX, BarY);
  const MenuEvent away = bar_.MouseDown(300, 200);
  EXPECT_FALSE(away.consumed) << "the window gets the press as well";
  EXPECT_EQ(away.command, 0u);
  EXPECT_FALSE(bar_.Active());
  // The same with only the bar selected from the keyboard.
  bar_.Toggle();
  EXPECT_FALSE(bar_.MouseDown(300, 200).consumed);
  EXPECT_FALSE(bar_.Active());
  // A press on the open pop-up stays the menu's.
  bar_.MouseDown(GameX, BarY);
  bar_.MouseUp(GameX, BarY);
  EXPECT_TRUE(bar_.MouseDown(PopupX, LineY(2)).consumed);
  EXPECT_TRUE(bar_.Active());
  bar_.Close();
  // x 300 is past the last entry, which ends at 100, but still in the bar's row. The press is
  // consumed although it opens nothing.
  EXPECT_TRUE(bar_.MouseDown(300, BarY).consumed) << "the empty end of the bar is the menu's";
  EXPECT_FALSE(bar_.Active());
}

TEST_F(MenuBarTest, AboutActsWhenReleasedOverItself) {
  EXPECT_TRUE(bar_.MouseDown(AboutX, BarY).consumed);
  EXPECT_FALSE(bar_.PopupShown());
  EXPECT_EQ(bar_.LookOf(1), EntryLook::Sunken);
  EXPECT_EQ(bar_.MouseUp(AboutX, BarY).command, qo::CommandAbout);
  EXPECT_FALSE(bar_.Active());

  // Unlike "Game", which stays open when the button is released elsewhere, "About" has no pop-up
  // to keep: releasing away from it cancels and leaves the menu.
  bar_.MouseDown(AboutX, BarY);
  EXPECT_EQ(bar_.MouseUp(300, 200).command, 0u);
  EXPECT_FALSE(bar_.Active());
}

TEST_F(MenuBarTest, MovingAlongTheBarSwitchesEntries) {
  bar_.MouseDown(GameX, BarY);
  bar_.MouseUp(GameX, BarY);
  // No button is down here. Once the menu is active, moving over another entry is enough to switch
  // to it.
  bar_.MouseMove(AboutX, BarY);
  EXPECT_TRUE(bar_.Active());
  EXPECT_FALSE(bar_.PopupShown()) << "About has no pop-up";
  EXPECT_EQ(bar_.LookOf(1), EntryLook::Sunken);
  EXPECT_EQ(bar_.LookOf(0), EntryLook::Flat);
  bar_.MouseMove(GameX, BarY);
  EXPECT_TRUE(bar_.PopupShown());
  bar_.MouseMove(AboutX, BarY);
  // "About" is already the current entry through the move. The press must not count as a second
  // press that closes the menu, or the release would send no command.
  bar_.MouseDown(AboutX, BarY);
  EXPECT_EQ(bar_.MouseUp(AboutX, BarY).command, qo::CommandAbout);
}

TEST_F(MenuBarTest, KeyboardWalksTheMenu) {
  EXPECT_FALSE(bar_.Key(MenuKey::Down).consumed) << "keys reach the game while closed";
  bar_.Toggle();
  EXPECT_TRUE(bar_.Active());
  EXPECT_FALSE(bar_.PopupShown());
  // An entry selected from the keyboard without its pop-up is raised, while one opened or pressed
  // by mouse is sunken.
  EXPECT_EQ(bar_.LookOf(0), EntryLook::Raised);

  struct Step {
    MenuKey key;
    bool shown;
    int item;
    unsigned command;
  };
  // One continuous walk: each row starts from the state the row before it left, so rows cannot be
  // reordered or removed singly. Item numbers count separators, hence the step from 2 to 4.
  const Step steps[] = {
      {MenuKey::Down, true, 0, 0},      // opens on "New"
      {MenuKey::Down, true, 1, 0},      // "Champions"
      {MenuKey::Down, true, 2, 0},      // "Statistics"
      {MenuKey::Down, true, 4, 0},      // over the separator to "Little (13)"
      {MenuKey::Up, true, 2, 0},        // and back
      {MenuKey::Up, true, 1, 0},        //
      {MenuKey::Up, true, 0, 0},        //
      {MenuKey::Up, true, 8, 0},        // wraps to "Exit"
      {MenuKey::Down, true, 0, 0},      // and round again
      {MenuKey::Other, true, 0, 0},     // letters do nothing
      {MenuKey::Escape, false, -1, 0},  // back to the bar
      {MenuKey::Enter, true, 0, 0},     // Enter opens too
      {MenuKey::Down, true, 1, 0},      //
      {MenuKey::Enter, false, -1, qo::CommandChampions},
  };
  for (const Step& step : steps) {
    const MenuEvent event = bar_.Key(step.key);
    EXPECT_TRUE(event.consumed);
    EXPECT_EQ(bar_.PopupShown(), step.shown) << static_cast<int>(step.key);
    EXPECT_EQ(bar_.SelectedItem(), step.item) << static_cast<int>(step.key);
    EXPECT_EQ(event.command, step.command);
  }
  EXPECT_FALSE(bar_.Active()) << "choosing a command leaves the menu";
}

TEST_F(MenuBarTest, KeyboardMovesAlongTheBarAndChoosesAbout) {
  bar_.Toggle();
  bar_.Key(MenuKey::Down);
  // Moving right from an open pop-up closes it, and "About" has none to open, so just the raised
  // entry remains.
  bar_.Key(MenuKey::Right);
  EXPECT_FALSE(bar_.PopupShown());
  EXPECT_EQ(bar_.LookOf(1), EntryLook::Raised);
  bar_.Key(MenuKey::Right);  // wraps
  EXPECT_EQ(bar_.LookOf(0), EntryLook::Raised);
  // With two entries, left from the first wraps to the last, which is "About"; Enter then sends
  // its command at once instead of opening something.
  bar_.Key(MenuKey::Left);
  EXPECT_EQ(bar_.Key(MenuKey::Enter).command, qo::CommandAbout);
  EXPECT_FALSE(bar_.Active());
}

// Escape steps back one level: from a pop-up to its entry on the bar, from
// the bar out of the menu, however the menu was entered.
TEST_F(MenuBarTest, EscapeStepsBackOneLevel) {
  struct Case {
    const char* name;
    std::function<void(MenuBar&)> enter;
    // 2 where a pop-up is open, 1 where just the bar is active. The loop checks the intermediate
    // state for the cases with 2.
    int escapesToLeave;
  };
  const Case cases[] = {
      {"bar from the keyboard", [](MenuBar& b) { b.Toggle(); }, 1},
      {"pop-up from the keyboard",
       [](MenuBar& b) {
         b.Toggle();
         b.Key(MenuKey::Down);
       },
       2},
      {"pop-up clicked open",
       [](MenuBar& b) {
         b.MouseDown(GameX, BarY);
         b.MouseUp(GameX, BarY);
       },
       2},
      {"pop-up clicked open, then walked by keys",
       [](MenuBar& b) {
         b.MouseDown(GameX, BarY);
         b.MouseUp(GameX, BarY);
         b.Key(MenuKey::Down);
       },
       2},
      {"pop-up held open", [](MenuBar& b) { b.MouseDown(GameX, BarY); }, 2},
      {"About held down", [](MenuBar& b) { b.MouseDown(AboutX, BarY); }, 1},
  };
  for (const Case& c : cases) {
    // All cases share one bar, so each starts from a closed menu even if the case before it failed
    // halfway.
    bar_.Close();
    c.enter(bar_);
    ASSERT_TRUE(bar_.Active()) << c.name;
    if (c.escapesToLeave == 2) {
      EXPECT_TRUE(bar_.Key(MenuKey::Escape).consumed) << c.name;
      EXPECT_TRUE(bar_.Active()) << c.name << ": the first Escape closes only the pop-up";
      EXPECT_FALSE(bar_.PopupShown()) << c.name;
      // Raised even where the mouse opened the pop-up: after Escape the entry looks as if it had
      // been selected from the keyboard.
      EXPECT_EQ(bar_.LookOf(0), EntryLook::Raised) << c.name << ": its entry stays selected";
    }
    EXPECT_TRUE(bar_.Key(MenuKey::Escape).consumed) << c.name;
    EXPECT_FALSE(bar_.Active()) << c.name;
    EXPECT_FALSE(bar_.Key(MenuKey::Escape).consumed) << c.name << ": the next is the window's";
  }
}

TEST_F(MenuBarTest, ToggleLeavesTheMenu) {
  bar_.MouseDown(GameX, BarY);
  bar_.Toggle();
  EXPECT_FALSE(bar_.Active());
}

TEST_F(MenuBarTest, CheckMarksFollowCommandIdentifiers) {
  EXPECT_FALSE(bar_.IsChecked(qo::CommandMedium));
  // Kept to compare with later: the value need not be known, it just has to differ once a mark is
  // set.
  const int before = bar_.Look().checks;
  // The result says whether anything changed, not whether the mark is now set: setting it twice
  // gives true, then false, and clearing it gives true again.
  EXPECT_TRUE(bar_.SetChecked(qo::CommandMedium, true));
  EXPECT_TRUE(bar_.IsChecked(qo::CommandMedium));
  EXPECT_FALSE(bar_.IsChecked(qo::CommandLittle));
  EXPECT_FALSE(bar_.SetChecked(qo::CommandMedium, true)) << "no change";
  EXPECT_NE(bar_.Look().checks, before) << "a change shows in the look";
  EXPECT_FALSE(bar_.SetChecked(qo::CommandSeparator, true)) << "separators carry no mark";
  // An identifier that no menu line has is ignored and reported as no change.
  EXPECT_FALSE(bar_.SetChecked(12345, true));
  EXPECT_TRUE(bar_.SetChecked(qo::CommandMedium, false));
  EXPECT_FALSE(bar_.IsChecked(qo::CommandMedium));
}

TEST(MenuBarEmpty, AMenuWithoutEntriesNeverActivates) {
  // C++ has no arrays of length zero, so there is one filler item, and the 0 passed with it makes
  // the template empty.
  const MenuItem none[] = {{MenuItemKind::Separator, nullptr, 0}};
  MenuBar bar(MenuTemplate{none, 0});
  bar.Layout([](const std::string&) { return 10; }, Line, 481);
  bar.Toggle();
  EXPECT_FALSE(bar.Active());
  // The bar's row belongs to the menu even when there is no entry in it to press.
  EXPECT_TRUE(bar.MouseDown(5, 5).consumed);
  EXPECT_FALSE(bar.Active());
}

// ---- Painting, on a canvas of the software drawing layer --------------------

constexpr gfx::Colour Face = gfx::Rgb(212, 208, 200);
constexpr gfx::Colour Highlight = gfx::Rgb(10, 36, 106);
constexpr gfx::Colour White = gfx::Rgb(255, 255, 255);
constexpr gfx::Colour Black = gfx::Rgb(0, 0, 0);
constexpr gfx::Colour Shadow = gfx::Rgb(128, 128, 128);

// Here the bar is laid out with the painter's own text measure, so that the rectangles fit the
// text as it is really drawn. Tests paint into a bitmap in memory and read single pixels back.
class MenuPainterTest : public testing::Test {
 protected:
  MenuPainterTest() : bar_(*FindMenuResource("MENU")) {
    bar_.Layout([this](const std::string& s) { return painter_.TextWidth(s); },
                painter_.LineHeight(), 481);
    dc_ = gfx::CreateCompatibleDC(nullptr);
    bitmap_ = gfx::CreateCompatibleBitmap(dc_, 481, 200);
    gfx::SelectObject(dc_, bitmap_);
  }
  ~MenuPainterTest() override {
    // The device context goes first, so the bitmap is no longer selected into it when it is
    // deleted.
    gfx::DeleteDC(dc_);
    gfx::DeleteObject(bitmap_);
  }
  // Counts exact matches of one colour; right and bottom are exclusive, as in the layout's
  // rectangles.
  int Count(const Rect& r, gfx::Colour c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += gfx::GetPixel(dc_, x, y) == c;
    }
    return n;
  }

  MenuPainter painter_;
  MenuBar bar_;
  gfx::Dc dc_ = nullptr;
  gfx::Bitmap bitmap_ = nullptr;
};

TEST_F(MenuPainterTest, TextWidthMeasuresCells) {
  const int game = painter_.TextWidth("Game");
  // Loose bounds, because the width depends on the font. The doubled word below is exact: widths
  // simply add up, with no kerning or extra space where the two halves meet.
  EXPECT_GT(game, 20);
  EXPECT_LT(game, 60);
  EXPECT_EQ(painter_.TextWidth("GameGame"), 2 * game);
  EXPECT_EQ(painter_.TextWidth(""), 0);
  EXPECT_GT(painter_.TextWidth("Greatest (69)"), painter_.TextWidth("Little (13)"));
  EXPECT_GE(painter_.LineHeight(), 17);
}

TEST_F(MenuPainterTest, BarIsButtonFaceWithTextAndABevelOnTheOpenEntry) {
  painter_.PaintBar(dc_, bar_, 481);
  const Rect band{0, 0, 481, MenuBarHeight};
  const Rect game = bar_.Entries()[0].rect;
  const Rect about = bar_.Entries()[1].rect;
  // The two counts must add up to all 481 * 19 = 9139 pixels, so a third colour anywhere, such as
  // a smoothed text edge or a bevel on a closed entry, fails the test.
  EXPECT_EQ(Count(band, Face) + Count(band, Black), 481 * MenuBarHeight) << "face and text only";
  EXPECT_GT(Count(game, Black), 20);
  EXPECT_GT(Count(about, Black), 20);
  EXPECT_EQ(Count(Rect{about.right, 0, 481, MenuBarHeight}, Face), (481 - about.right) * 19);

  bar_.MouseDown(game.left + 2, 5);
  painter_.PaintBar(dc_, bar_, 481);
  // Sunken: shadow along the top and left, white along the bottom and right.
  EXPECT_EQ(gfx::GetPixel(dc_, game.left, game.top + 3), Shadow);
  // The samples lie a few pixels along each side, away from the corners, where two sides of the
  // bevel meet.
  EXPECT_EQ(gfx::GetPixel(dc_, game.left + 5, game.top), Shadow);
  EXPECT_EQ(gfx::GetPixel(dc_, game.right - 1, game.top + 3), White);
  EXPECT_EQ(gfx::GetPixel(dc_, game.left + 5, game.bottom - 1), White);
  EXPECT_EQ(gfx::GetPixel(dc_, about.left + 5, about.top), Face) << "the other entry is flat";
}

TEST_F(MenuPainterTest, PopupShowsSelectionAndCheckMarks) {
  bar_.SetChecked(qo::CommandMedium, true);
  bar_.MouseDown(bar_.Entries()[0].rect.left + 2, 5);
  const Rect popup = bar_.PopupRect();
  const PopupLine& little = bar_.Entries()[0].lines[4];
  const PopupLine& medium = bar_.Entries()[0].lines[5];
  // Mouse positions are in window coordinates, so the pop-up's top is added to the line's. The
  // painter puts the pop-up at the canvas origin, so the pixel checks below use line positions as
  // they are.
  bar_.MouseMove(popup.left + 30, popup.top + (little.top + little.bottom) / 2);
  ASSERT_EQ(bar_.SelectedItem(), 4);
  painter_.PaintPopup(dc_, bar_);
  const int width = popup.right - popup.left;
  const int height = popup.bottom - popup.top;
  EXPECT_EQ(gfx::GetPixel(dc_, width - 1, height / 2), gfx::Rgb(64, 64, 64)) << "outer bevel";
  EXPECT_EQ(gfx::GetPixel(dc_, 1, height / 2), White) << "inner bevel";
  // The selected line: highlight with white text, the check column empty.
  const Rect lit{3, little.top, width - 3, little.bottom};
  // Inside the 3-pixel borders the line is width - 6 wide. Highlight and white together must fill
  // it, which leaves no room for black text or button face.
  EXPECT_EQ(Count(lit, Highlight) + Count(lit, White), (width - 6) * (little.bottom - little.top));
  EXPECT_GT(Count(lit, White), 20);
  // The check column is 17 pixels wide after the border, x 3 to 19. A mark on a selected line
  // would be white, so no white here means no mark.
  EXPECT_EQ(Count(Rect{3, little.top, 20, little.bottom}, White), 0) << "no mark on Little";
  // The checked line: black text and a black mark in the check column.
  EXPECT_GT(Count(Rect{3, medium.top, 20, medium.bottom}, Black), 10);
  EXPECT_EQ(Count(Rect{3, medium.top, width - 3, medium.bottom}, Highlight), 0);
  // Separators: a shadow line over a white one.
  const PopupLine& separator = bar_.Entries()[0].lines[3];
  // The two-pixel groove starts 3 rows down in the 9-pixel separator line, about its middle.
  const int y = separator.top + 3;
  EXPECT_EQ(gfx::GetPixel(dc_, width / 2, y), Shadow);
  EXPECT_EQ(gfx::GetPixel(dc_, width / 2, y + 1), White);
}

}  // namespace
}  // namespace win::sdl
