// The store shared by several processes: the helper program writes through $XDG_CONFIG_HOME while
// this one watches the file.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "settings_store.h"
#include "store_files.h"

extern char** environ;

namespace {

using quorvel::gtk::KeyFileStore;
using store_test::kApplication;

struct ChildSetup {
  int stdin_fd = -1;   // read end given to the child as its input, or none
  int stdout_fd = -1;  // write end given to the child as its output, or none
  uid_t uid = 0;       // run as this user and group when not 0
  gid_t gid = 0;
  rlim_t file_size_limit = RLIM_INFINITY;
};

// One run of the helper. Ends its process by PID if the test has not waited for it.
class Helper {
 public:
  Helper(const std::filesystem::path& config_root, std::vector<std::string> arguments,
         const ChildSetup& setup = {}) {
    arguments.insert(arguments.begin(), QUORVEL_STORE_HELPER);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      if (!std::string_view(*entry).starts_with("XDG_CONFIG_HOME=")) {
        environment.emplace_back(*entry);
      }
    }
    environment.push_back("XDG_CONFIG_HOME=" + config_root.string());
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (setup.stdin_fd >= 0) dup2(setup.stdin_fd, STDIN_FILENO);
      if (setup.stdout_fd >= 0) dup2(setup.stdout_fd, STDOUT_FILENO);
      if (setup.file_size_limit != RLIM_INFINITY) {
        const rlimit limit{setup.file_size_limit, setup.file_size_limit};
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        // A write past the limit then fails with EFBIG, like one on a full disk.
        if (sigaction(SIGXFSZ, &ignore, nullptr) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
          _exit(126);
        }
      }
      if (setup.uid != 0 &&
          (setgroups(0, nullptr) != 0 || setresgid(setup.gid, setup.gid, setup.gid) != 0 ||
           setresuid(setup.uid, setup.uid, setup.uid) != 0)) {
        _exit(126);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }

  ~Helper() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // The raw wait status.
  int Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }
  int ExitCode() {
    const int status = Wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void Kill() {
    kill(pid_, SIGKILL);
    Wait();
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  pid_t pid_ = -1;
};

class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  void CloseRead() { CloseEnd(0); }
  void CloseWrite() { CloseEnd(1); }

 private:
  void CloseEnd(int end) {
    if (fds_[end] >= 0) close(fds_[end]);
    fds_[end] = -1;
  }
  int fds_[2];
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

TEST(SettingsStoreProcesses, ConcurrentWritersLoseNothing) {
  store_test::TempRoot root;
  constexpr int kWriters = 8;
  constexpr int kSectionsEach = 20;
  Pipe barrier;
  std::vector<std::unique_ptr<Helper>> writers;
  for (int w = 0; w < kWriters; ++w) {
    ChildSetup setup;
    setup.stdin_fd = barrier.Read();
    writers.push_back(
        std::make_unique<Helper>(root.Path(),
                                 std::vector<std::string>{"many", "w" + std::to_string(w) + "-",
                                                          std::to_string(kSectionsEach)},
                                 setup));
  }
  barrier.CloseWrite();  // all of them start now
  for (auto& writer : writers) EXPECT_EQ(writer->ExitCode(), 0);

  KeyFileStore store(root.Path().string());
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kSectionsEach; ++i) {
      const std::string section = "w" + std::to_string(w) + "-" + std::to_string(i);
      EXPECT_EQ(store.GetSetting(kApplication, section, "url", "Default"), section + "-value");
    }
  }
  const auto file = store_test::LoadKeyFile(store_test::ReadBytes(root.Settings()).value());
  ASSERT_TRUE(file);
  EXPECT_EQ(store_test::Groups(file.get()).size(), std::size_t{kWriters * kSectionsEach});
}

// A writer killed at any moment leaves a file that parses and holds every other entry, with the
// counter at a value it wrote; and the next writer is not held up by anything it left behind.
TEST(SettingsStoreProcesses, AKilledWriterNeverLeavesATornFile) {
  store_test::TempRoot root;
  KeyFileStore store(root.Path().string());
  // Enough entries that the file takes more than one small write.
  for (int i = 0; i < 150; ++i) {
    store.SaveSetting(kApplication, "site" + std::to_string(i), "url",
                      "http://site" + std::to_string(i) + ".example/" + std::string(100, 'p'));
  }
  const std::string before = store_test::ReadBytes(root.Settings()).value();

  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> pause_us(0, 4000);
  long long written = -1;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const long long from = written + 1;
    Pipe ready;
    ChildSetup setup;
    setup.stdout_fd = ready.Write();
    Helper writer(root.Path(), {"count", "counter", "windowstate", std::to_string(from)}, setup);
    ready.CloseWrite();
    ASSERT_EQ(ReadAll(ready.Read()), "ready\n");
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    writer.Kill();

    const std::string bytes = store_test::ReadBytes(root.Settings()).value();
    const auto file = store_test::LoadKeyFile(bytes);
    ASSERT_TRUE(file) << "torn file:\n" << bytes;
    EXPECT_EQ(store_test::Groups(file.get()).size(), 151u);
    const auto counter = store_test::RawValue(file.get(), "counter", "windowstate");
    ASSERT_TRUE(counter);
    const long long value = std::stoll(*counter);
    EXPECT_GE(value, from);
    EXPECT_EQ(store_test::RawValue(file.get(), "site149", "url"),
              "http://site149.example/" + std::string(100, 'p'));
    written = value;
  }
  EXPECT_TRUE(store_test::CorruptCopies(root.Directory()).empty());

  store.SaveSetting(kApplication, "site0", "url", "http://after");
  EXPECT_EQ(store.GetSetting(kApplication, "site0", "url", "Default"), "http://after");
  EXPECT_FALSE(std::filesystem::exists(root.Directory() / "settings.ini.tmp"));
  EXPECT_NE(before, store_test::ReadBytes(root.Settings()));
}

struct FileIdentity {
  dev_t device;
  ino_t inode;
  std::string bytes;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity Identify(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) throw std::runtime_error("stat " + path.string());
  return {status.st_dev, status.st_ino, store_test::ReadBytes(path).value()};
}

// The writer runs as an ordinary user, since root writes in any directory whatever its mode. The
// lock file is left open to it, so the write fails where a read-only directory stops it: at the
// new file beside the old one.
TEST(SettingsStoreProcesses, AReadOnlyDirectoryFailsTheWriteAndKeepsTheFile) {
  store_test::TempRoot root;
  KeyFileStore(root.Path().string()).SaveSetting(kApplication, "site", "url", "http://old");
  const auto settings = root.Settings();
  namespace fs = std::filesystem;
  fs::permissions(root.Path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  fs::permissions(root.Directory(), fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(root.Directory() / "settings.ini.lock",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  ChildSetup as_user;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user 'nobody' to write as";
    as_user.uid = nobody->pw_uid;
    as_user.gid = nobody->pw_gid;
  }
  const FileIdentity before = Identify(settings);
  const auto names_before = store_test::Names(root.Directory());

  EXPECT_EQ(Helper(root.Path(), {"write", "site", "url", "http://new"}, as_user).ExitCode(), 1);
  EXPECT_EQ(Helper(root.Path(), {"write", "other", "url", "http://new"}, as_user).ExitCode(), 1);
  EXPECT_EQ(Identify(settings), before);
  EXPECT_EQ(store_test::Names(root.Directory()), names_before);

  // It still reads.
  Pipe output;
  ChildSetup reader = as_user;
  reader.stdout_fd = output.Write();
  Helper read(root.Path(), {"read", "site", "url", "Default"}, reader);
  output.CloseWrite();
  EXPECT_EQ(ReadAll(output.Read()), "http://old");
  EXPECT_EQ(read.ExitCode(), 0);
}

// A write that the disk cannot take (here the file-size limit, which fails a write() the way a
// full disk does) leaves the old file exactly as it was and no temporary file.
TEST(SettingsStoreProcesses, AWriteThatDoesNotFitKeepsTheOldFile) {
  store_test::TempRoot root;
  KeyFileStore store(root.Path().string());
  store.SaveSetting(kApplication, "site", "url", std::string(3000, 'u'));
  const FileIdentity before = Identify(root.Settings());

  ChildSetup limited;
  limited.file_size_limit = 4096;
  EXPECT_EQ(
      Helper(root.Path(), {"write", "site", "left", std::string(2000, '1')}, limited).ExitCode(),
      1);
  EXPECT_EQ(Identify(root.Settings()), before);
  EXPECT_FALSE(std::filesystem::exists(root.Directory() / "settings.ini.tmp"));

  // What fits goes through under the same limit.
  EXPECT_EQ(Helper(root.Path(), {"write", "site", "left", "6537.5"}, limited).ExitCode(), 0);
  EXPECT_EQ(store.GetSetting(kApplication, "site", "left", "Default"), "6537.5");
  EXPECT_EQ(store.GetSetting(kApplication, "site", "url", "Default"), std::string(3000, 'u'));
}

}  // namespace
