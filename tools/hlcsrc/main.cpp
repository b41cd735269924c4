// hlcsrc <manifest> <output.cpp> [<depfile>]: compiles a module's resources into a C++ source.
#include <cstdio>
#include <fstream>

#include "compile.h"

namespace {

bool WriteWhole(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  {
    // The stream lives in its own block, so it is flushed and closed before the rename. A failed
    // open or write returns false with the previous output still under its own name.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(text.data(), std::streamsize(text.size()))) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Make-style escaping of a path in a depfile.
std::string DepEscape(const std::string& p) {
  std::string out;
  for (char c : p) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: hlcsrc <manifest> <output.cpp> [<depfile>]\n");
    return 2;
  }
  try {
    std::vector<std::string> inputs;
    auto resources = hlcsrc::Compile(argv[1], inputs);
    std::string source = hlcsrc::EmitSource(hlcsrc::EncodeTable(resources), argv[1]);
    if (!WriteWhole(argv[2], source)) {
      std::fprintf(stderr, "hlcsrc: error: cannot write %s\n", argv[2]);
      return 1;
    }
    // The depfile comes last, so a failure here exits with 1 although the new C++ source is
    // already in place. Bad usage exits with 2 instead.
    if (argc == 4) {
      std::string dep = DepEscape(argv[2]) + ":";
      for (const auto& in : inputs) dep += " " + DepEscape(in);
      dep += "\n";
      if (!WriteWhole(argv[3], dep)) {
        std::fprintf(stderr, "hlcsrc: error: cannot write %s\n", argv[3]);
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hlcsrc: error: %s\n", e.what());
    return 1;
  }
  return 0;
}
