/*
 * Parses the issue builder's command line and runs one build: the whole issue is built and its
 * source generated before either output is written, so a BuildError from either step leaves both
 * files untouched.
 */
#include "issue_builder/command.h"

#include "issue_builder/archive_layout.h"
#include "issue_builder/build_error.h"
#include "issue_builder/generated_source.h"

namespace issue_builder {

int RunIssueBuilder(std::vector<std::string> args, std::ostream& errors) {
  // --programs DIR: where the programs named "<build>/NAME" are (the project's build).
  std::string programs;
  // "--programs DIR" is recognised only as the first two of exactly five arguments; with any other
  // count the pair stays in args and the count test below reports usage.
  if (args.size() == 5 && args[0] == "--programs") {
    programs = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 3) {
    errors << "usage: issue_builder [--programs DIR] ISSUE_DIR OUT_ARCHIVE OUT_SOURCE\n";
    return 2;
  }
  try {
    const BuiltIssue issue = BuildIssue(args[0], programs);
    const std::string source = GeneratedSource(issue, args[0]);
    // The archive is written first, so a failure writing the source still leaves the new archive
    // in place.
    WriteFileAtomically(args[1], issue.archive);
    WriteFileAtomically(args[2], std::vector<uint8_t>(source.begin(), source.end()));
  } catch (const BuildError& error) {
    errors << error.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace issue_builder
