// The window's menu, the one table both the SDL game's menu bar and the
// Windows resource script (through qo-resgen) are made from.
#include <iterator>

#include "shell/app.h"
#include "shell/names.h"
#include "shell/win.h"

namespace win {
namespace {

constexpr MenuItem gameMenu[] = {
    {MenuItemKind::PopupBegin, "Game", 0},
    {MenuItemKind::Command, "New", qo::CommandNew},
    {MenuItemKind::Command, "Champions", qo::CommandChampions},
    {MenuItemKind::Command, "Statistics", qo::CommandStatistics},
    {MenuItemKind::Separator, nullptr, qo::CommandSeparator},
    {MenuItemKind::Command, "Little (13)", qo::CommandLittle},
    {MenuItemKind::Command, "Medium (45)", qo::CommandMedium},
    {MenuItemKind::Command, "Greatest (69)", qo::CommandGreatest},
    {MenuItemKind::Separator, nullptr, qo::CommandSeparator},
    {MenuItemKind::Command, "Exit", qo::CommandExit},
    {MenuItemKind::PopupEnd, nullptr, 0},
    {MenuItemKind::Command, "About", qo::CommandAbout},
};
constexpr MenuTemplate gameMenuTemplate = {gameMenu, static_cast<int>(std::size(gameMenu))};

}  // namespace

const MenuTemplate* FindMenuResource(const char* name) {
  if (name == nullptr || !SameName(name, "MENU")) return nullptr;
  return &gameMenuTemplate;
}

}  // namespace win
