// The program's shell: start-up, the main loop, starting a game, shutdown and
// the window procedure. Each backend's entry point calls QoMain.
#pragma once

#include <cstdint>

#include "shell/win.h"

namespace qo {

// The window class's name is part of the program's outside: other programs
// (and the Windows end-to-end test) find the game's window by it, so it stays
// this name whatever the caption says.
inline constexpr const char* WindowClassName = "Vu2004";
inline constexpr const char* WindowCaption = "Qo";

// Menu command identifiers, as the menu resource carries them (the Windows
// build's resource script and resources/ use the same numbers). The
// ten-thousands digit is the item's group: 1 the game, 2 the levels, 3
// leaving, 4 the command on the bar; the last digit counts the pop-up's
// commands in order. The separator's identifier sends no command.
inline constexpr unsigned CommandNew = 10001;
inline constexpr unsigned CommandChampions = 10002;
inline constexpr unsigned CommandStatistics = 10003;
inline constexpr unsigned CommandSeparator = 11001;
inline constexpr unsigned CommandLittle = 20003;
inline constexpr unsigned CommandMedium = 20004;
inline constexpr unsigned CommandGreatest = 20005;
inline constexpr unsigned CommandExit = 30006;
inline constexpr unsigned CommandAbout = 40001;

// The window's two timers: the game clock and the name box's caret blink.
inline constexpr unsigned SecondsTimer = 1;
inline constexpr unsigned CaretTimer = 2;

// Runs the whole program: start-up, the main loop, the exit code (always 0).
int QoMain(int showState);

// Start-up steps up to and including the first game; false when the window
// class could not be registered (the program then ends with 0).
bool StartUp(int showState);
// The main loop; returns the quit message's exit code.
int RunMainLoop();

void StartGame();
void ReleaseResources();
std::int32_t WindowProcedure(win::Window window, unsigned message, win::WParam wParam,
                             win::LParam lParam);

}  // namespace qo
