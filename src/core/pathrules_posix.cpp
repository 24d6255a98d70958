#include "core/pathrules.h"

namespace vardolin {

// Names are bytes: two spellings are two entries.
bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b) { return a.native() == b.native(); }

}  // namespace vardolin
