// A second program on the same store, for the tests that need several processes: it reaches
// the store through $XDG_CONFIG_HOME like the real program does.
//   store_helper write SECTION KEY VALUE   one write; exit 1 when it fails
//   store_helper read SECTION KEY DEFAULT  prints the entry; exit 1 when the read fails
//   store_helper many PREFIX COUNT         waits for end of input, then writes COUNT sections
//   store_helper count SECTION KEY FROM    writes FROM, FROM+1, ... until killed; says "ready"
//                                          on its output once the first write is done
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "failure_rule.h"
#include "settings_store.h"

namespace {

constexpr char kApplication[] = "quorvel";

int Run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  quorvel::gtk::KeyFileStore store;
  if (command == "write" && argc == 5) {
    store.SaveSetting(kApplication, argv[2], argv[3], argv[4]);
    return 0;
  }
  if (command == "read" && argc == 5) {
    std::cout << store.GetSetting(kApplication, argv[2], argv[3], argv[4]) << std::flush;
    return 0;
  }
  if (command == "many" && argc == 4) {
    // Every writer waits at the same barrier, so they all start at once.
    char ignored;
    while (read(STDIN_FILENO, &ignored, 1) > 0) {
    }
    const std::string prefix = argv[2];
    const int count = std::stoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      const std::string section = prefix + std::to_string(i);
      store.SaveSetting(kApplication, section, "url", section + "-value");
    }
    return 0;
  }
  if (command == "count" && argc == 5) {
    for (long long n = std::stoll(argv[4]);; ++n) {
      store.SaveSetting(kApplication, argv[2], argv[3], std::to_string(n));
      if (n == std::stoll(argv[4])) {
        std::fputs("ready\n", stdout);
        std::fclose(stdout);
      }
    }
  }
  std::cerr << "usage: store_helper write|read|many|count ...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const quorvel::Failure& failure) {
    std::cerr << failure.what() << '\n';
    return 1;
  }
}
