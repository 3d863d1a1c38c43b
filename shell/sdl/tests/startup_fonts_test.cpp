// The fonts prepared at start-up are the ones the game's start-up draws
// with: with them ready, the first board renders no glyph of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "drawing/software/fonts.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/sdl/sdl_backend.h"

namespace win::sdl {
namespace {

TEST(StartUpFonts, CoverEverythingTheFirstBoardDraws) {
  qo::ResetGameState();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qo-startup-fonts";
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir / "Qo.ini");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  gfx::sw::ClearGlyphCache();
  gfx::sw::PrepareFaces(StartUpFonts());
  const gfx::sw::FontEngineStats prepared = gfx::sw::GetFontEngineStats();
  ASSERT_TRUE(qo::StartUp(1));
  FlushScreen();
  const gfx::sw::FontEngineStats started = gfx::sw::GetFontEngineStats();
  EXPECT_EQ(started.glyphRenders, prepared.glyphRenders)
      << "glyphs rendered outside the preparation";
  EXPECT_EQ(started.faceLookups, prepared.faceLookups) << "faces looked up outside the preparation";
  EXPECT_GT(started.glyphCacheHits, prepared.glyphCacheHits) << "the start-up drew text";

  // The game's window goes as the close box takes it.
  DefWindowProcA(qo::game.mainWindow, WM_CLOSE, 0, 0);
  Msg m;
  while (GetMessageA(&m)) {
  }
  std::filesystem::current_path(before);
  qo::ResetGameState();
}

}  // namespace
}  // namespace win::sdl
