// The completion panel with its name box, name typing and the caret.
#pragma once

namespace qo {

void ShowCompletion();
void TypeNameChar(unsigned code);
void EraseNameChar();
void BlinkCaret();
void DrawPendingName();

}  // namespace qo
