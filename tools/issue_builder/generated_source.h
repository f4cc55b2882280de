// The C++ source of what the program compiles in for an issue (shell/issue_data.h).
#pragma once

#include <string>
#include <string_view>

#include "issue_builder/archive_layout.h"

namespace issue_builder {

// `issue_dir` is named in the source's header comment.
std::string GeneratedSource(const BuiltIssue& issue, std::string_view issue_dir);

}  // namespace issue_builder
