// The expand program: appends its current directory and its window show state to hlcsexp.log there, and unpacks
// hlcsexp.pak from its own folder (a plain file name on the first line, the file's bytes after it) into it.
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int, char** argv) {
  char cwd[PATH_MAX] = {};
  if (!getcwd(cwd, sizeof cwd)) return 2;
  const char* show = std::getenv("HLCS_SHOW_WINDOW");
  {
    std::ofstream log("hlcsexp.log", std::ios::app);
    log << cwd << ' ' << (show ? show : "-") << '\n';
  }
  std::string self = argv[0] ? argv[0] : "";
  const size_t cut = self.rfind('/');
  const std::string pack = (cut == std::string::npos ? std::string(".") : self.substr(0, cut)) + "/hlcsexp.pak";
  std::ifstream in(pack, std::ios::binary);
  if (!in) return 1;
  std::string name;
  std::getline(in, name);
  if (!name.empty() && name.back() == '\r') name.pop_back();
  // Only a plain name: the file goes into the current directory and nowhere else.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) return 1;
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << body;
  return out ? 0 : 1;
}
