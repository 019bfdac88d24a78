// Whether a password-protected project is open: it forbids edits, loads and
// clears of the buffers, and fixes the areas a Program writes.
#pragma once

#include "core/workbench.h"

namespace brenvo {

inline bool ProtectedProjectOpen(const Workbench& wb) { return wb.ProjectOpen && wb.ProjectProtected; }

}  // namespace brenvo
