#include "shell/portable/class_table.h"

#include "shell/names.h"

namespace win::portable {

bool SameClassName(std::string_view a, std::string_view b) { return SameName(a, b); }

}  // namespace win::portable
