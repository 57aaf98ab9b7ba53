// The program's command line, as a shell or a desktop runs it: the built program, started with
// no display and no platform chosen for Qt, so that anything that reached the window system
// would fail instead of printing.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct TRun {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out, err;
};

// Reads what fd delivers until it closes.
std::string ReadAll(int fd) {
  std::string text;
  std::array<char, 4096> buffer;
  for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), n);
  close(fd);
  return text;
}

// display, when given, is the one variable of the three that is set ("DISPLAY=:97").
TRun RunProgram(const std::vector<std::string>& arguments, const std::string& display = "") {
  std::vector<std::string> env;
  for (char** var = environ; *var != nullptr; ++var) {
    const std::string entry = *var;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM") {
      env.push_back(entry);
    }
  }
  if (!display.empty()) env.push_back(display);
  std::vector<std::string> args = {DETERMINANTI_PROGRAM};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  TRun run;
  // The program's outputs are short; reading one pipe to its end while the other fills
  // cannot block here.
  run.out = ReadAll(out[0]);
  run.err = ReadAll(err[0]);
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  return run;
}

TEST(CommandLine, HelpAndVersionPrintAndSucceedWithoutADisplay) {
  struct Case {
    std::vector<std::string> arguments;
    std::string outStart;
  };
  const std::vector<Case> cases = {
      {{"--help"}, "Folosire: Determinanti [FISIER]\n"},
      {{"-h"}, "Folosire: Determinanti [FISIER]\n"},
      // Help is given at once, whatever follows.
      {{"--help", "--bogus", "a.txt"}, "Folosire: Determinanti [FISIER]\n"},
      {{"--version"}, "Determinanti " DETERMINANTI_VERSION "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const TRun run = RunProgram(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart);
    EXPECT_EQ(run.err, "");
  }
  const std::string help = RunProgram({"--help"}).out;
  EXPECT_NE(help.find("--version"), std::string::npos);
  // Every line fits an 80-column terminal.
  for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
  EXPECT_EQ(RunProgram({"--version"}).out, "Determinanti " DETERMINANTI_VERSION "\n");
}

TEST(CommandLine, AnythingElseIsRefusedWithItsReasonAndStatus2BeforeAWindowOpens) {
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "optiune necunoscuta: --bogus"},
      {{"-x", "a.txt"}, "optiune necunoscuta: -x"},
      {{"a.txt", "--verbose"}, "optiune necunoscuta: --verbose"},
      // Qt's own options are no exception.
      {{"-platform", "offscreen"}, "optiune necunoscuta: -platform"},
      {{"--help=all"}, "optiune necunoscuta: --help=all"},
      {{"a.txt", "b.txt"}, "se deschide un singur fisier, nu si b.txt"},
      {{"file://server/tmp/a.txt"},
       "fisierul nu este pe acest calculator: file://server/tmp/a.txt"},
      {{"file:///tmp/a%zz.txt"}, "adresa de fisier nu este valida: file:///tmp/a%zz.txt"},
      {{"--", "-a.txt", "--version"}, "se deschide un singur fisier, nu si --version"},
      {{""}, "numele fisierului este gol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const TRun run = RunProgram(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Determinanti: " + c.reason + "\nAjutor: Determinanti --help\n");
  }
}

// Without a display the window cannot open: one line says so, in place of Qt's abort. A
// display that is named but cannot be reached gets the same line after Qt's own.
TEST(CommandLine, WithoutADisplayOneLineSaysSoAndTheStatusIs1) {
  const std::string line =
      "Determinanti: fereastra are nevoie de un ecran grafic (DISPLAY sau WAYLAND_DISPLAY); "
      "--help si --version merg si fara\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string display;
    bool alone;  // our line is all that is said
  };
  const std::vector<Case> cases = {
      {{}, "", true},
      {{"a.txt"}, "", true},
      {{"file:///tmp/a.txt"}, "", true},
      {{}, "DISPLAY=", true},
      // No X server listens there.
      {{}, "DISPLAY=:97", false},
      {{}, "WAYLAND_DISPLAY=determinanti-none", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display + (c.arguments.empty() ? "" : " " + c.arguments[0]));
    const TRun run = RunProgram(c.arguments, c.display);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    if (c.alone) {
      EXPECT_EQ(run.err, line);
    } else {
      ASSERT_GE(run.err.size(), line.size());
      EXPECT_EQ(run.err.substr(run.err.size() - line.size()), line) << run.err;
    }
  }
}

}  // namespace
