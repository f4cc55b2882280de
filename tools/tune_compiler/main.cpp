// Compiles a tune's text into a tune file:
//   tune_compiler IN.tune OUT.rad
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tune_compiler/tune_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tune_compiler IN.tune OUT.rad\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    const auto file = tune_compiler::TuneFile(tune_compiler::CompileTune(text, argv[1]));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
      std::cerr << argv[2] << ": cannot be written\n";
      return 1;
    }
  } catch (const tune_compiler::TuneError& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
