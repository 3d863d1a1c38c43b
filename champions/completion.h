// The completion panel with its name box, name typing and the caret.
#pragma once

#include <cstdint>

namespace qo {

void ShowCompletion();
// `code` is the character message's whole first parameter.
void TypeNameChar(std::uintptr_t code);
void EraseNameChar();
void BlinkCaret();
void DrawPendingName();

}  // namespace qo
