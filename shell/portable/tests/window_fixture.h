// A registered class and window on the headless backend (the window layer's
// message queue with a test clock and injected input) whose procedure records
// every message it receives, with an optional reaction per test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/headless/headless.h"
#include "shell/win.h"
#include "tests/support/case_name.h"

namespace qo::test {

struct Received {
  unsigned message;
  win::WParam wParam;
  win::LParam lParam;
  std::int64_t time;
};

inline std::vector<Received> received;
inline std::function<void(win::Window, unsigned, win::WParam, win::LParam)> reaction;

inline std::int32_t RecordingProcedure(win::Window window, unsigned message, win::WParam wParam,
                                       win::LParam lParam) {
  received.push_back({message, wParam, lParam, win::headless::Now()});
  if (reaction) {
    reaction(window, message, wParam, lParam);
  }
  return 0;
}

inline constexpr const char* TestClass = "TestClass";

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Reset();
    received.clear();
    reaction = nullptr;
  }
  void TearDown() override {
    reaction = nullptr;
    win::headless::Reset();
  }

  static bool Register(const char* name = TestClass, const char* menuName = nullptr) {
    win::WindowClass windowClass;
    windowClass.procedure = &RecordingProcedure;
    windowClass.className = name;
    windowClass.menuName = menuName;
    return win::RegisterClassExA(windowClass);
  }

  // A registered class and a live window of 300 x 200 outside.
  static win::Window MakeWindow() {
    EXPECT_TRUE(Register());
    win::Window window =
        win::CreateWindowExA(TestClass, "Test", win::WindowStyle::Fixed, 0, 0, 300, 200);
    EXPECT_NE(window, nullptr);
    return window;
  }

  // The same window shown, its first exposure painted: paints come only for
  // a window on the screen.
  static win::Window MakeShownWindow() {
    win::Window window = MakeWindow();
    win::ShowWindow(window, 1);
    win::ValidateRect(window);
    return window;
  }

  // Message numbers GetMessageA hands out until it returns false.
  static std::vector<unsigned> Drain() {
    std::vector<unsigned> taken;
    win::Msg msg;
    while (win::GetMessageA(&msg)) {
      taken.push_back(msg.message);
    }
    return taken;
  }

  static std::vector<unsigned> ReceivedMessages() {
    std::vector<unsigned> messages;
    for (const Received& r : received) {
      messages.push_back(r.message);
    }
    return messages;
  }
};

}  // namespace qo::test
