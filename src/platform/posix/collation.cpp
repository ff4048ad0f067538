#include "platform/case_fold.h"
#include "platform/posix/posix_platform.h"

namespace corvane::platform::posix {

// Letters folded to lower case, then ordered by code point (UTF-8 bytes compare in code point
// order).
void CaseFoldCollation::SortKey(std::string_view name, std::string& key) { FoldText(name, key); }

}  // namespace corvane::platform::posix
