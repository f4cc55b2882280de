// Builds an issue from its folder: the archive appended to the program, and the C++ source
// of what the program compiles in (the root menu record and the layout offsets).
#include <iostream>
#include <string>
#include <vector>

#include "issue_builder/command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return issue_builder::RunIssueBuilder(args, std::cerr);
}
