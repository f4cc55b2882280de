// The issue builder's command line:
//   issue_builder [--programs DIR] ISSUE_DIR OUT_ARCHIVE OUT_SOURCE
// DIR holds the programs the project's build makes, named "<build>/NAME" in the manifest.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace issue_builder {

// Builds the issue in ISSUE_DIR and writes the archive and the generated source; both are
// written only when the whole issue is sound. Returns the exit code: 0 built, 1 refused (the
// message on `errors`), 2 wrong usage.
int RunIssueBuilder(std::vector<std::string> args, std::ostream& errors);

}  // namespace issue_builder
