// How long the evaluation-factor program takes to start, against the bare
// start of the host process: 21 runs each of `tamlo --version` and of
// `tamlo --program PEVF07 --user KV --company CSOqrl54 --condition All` with a
// script that waits for the first packet of factors in the status bar
// ("1/22"), taken in turns so that both see the same machine load. Prints the
// two medians, their ratio (goal: at most 3) and, from the program's own
// `--timings` line, the median split of a run into Initialize, shown with
// the first packet, and close.
//
//   scripts/bench.sh start_bench          # a site of its own, removed after
//   build-release/bin/start_bench SITE    # a site made by tamlo init, kept
//
// One run of each kind comes first and is not counted: it warms the disk
// cache and, on a new site, lets the server create its database.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 21;
// The seeded catalogue holds 22 evaluation factors; the first packet shows
// the first of them as the current record.
constexpr const char* kFirstPacketScript = "expect Status Panels[3] \"1/22\"\n";

struct RunOutcome {
  int exitCode = -1;
  double millis = 0;
  std::string err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs tamlo with its standard output thrown away and its standard error
// kept, timing the whole process from spawn to exit.
RunOutcome RunTamlo(const std::vector<std::string>& args, const fs::path& errFile) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  RunOutcome outcome;
  const auto start = Clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    outcome.err = "cannot start " + args[0];
    return outcome;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  outcome.millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.err = ReadAll(errFile);
  return outcome;
}

// The phases of "tamlo: timings initialize 1.234 ms, shown 5.678 ms, ...".
std::map<std::string, double> Timings(const std::string& err) {
  std::map<std::string, double> phases;
  const std::string marker = "tamlo: timings ";
  const size_t at = err.rfind(marker);
  if (at == std::string::npos) return phases;
  std::istringstream line(err.substr(at + marker.size(), err.find('\n', at) - at - marker.size()));
  std::string name;
  double millis = 0;
  std::string unit;
  while (line >> name >> millis >> unit) phases[name] = millis;
  return phases;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool Succeeded(const char* what, const RunOutcome& run) {
  if (run.exitCode == 0) return true;
  std::fprintf(stderr, "start_bench: %s ended with exit code %d:\n%s", what, run.exitCode, run.err.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tamlo = TAMLO_FILE;
  const bool ownSite = argc < 2;
  fs::path site;
  if (ownSite) {
    char pattern[] = "/tmp/start_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("start_bench: mkdtemp");
      return 1;
    }
    site = pattern;
  } else {
    site = fs::absolute(argv[1]);
  }
  setenv("PELLOR_REGISTRY", (site / "registry.ini").c_str(), 1);
  const fs::path errFile = site / "start_bench.err";
  const fs::path script = site / "start_bench.script";
  int exitCode = 0;
  {
    std::ofstream(script, std::ios::trunc) << kFirstPacketScript;
    const std::vector<std::string> version = {tamlo, "--version"};
    const std::vector<std::string> program = {tamlo, "--program", "PEVF07",        "--user",
                                              "KV",  "--company", "CSOqrl54",      "--condition",
                                              "All", "--script",  script.string(), "--timings"};
    if (!Succeeded("tamlo init", RunTamlo({tamlo, "init", "--site", site.string()}, errFile)) ||
        !Succeeded("tamlo --version", RunTamlo(version, errFile)) ||
        !Succeeded("the warm-up run of the program PEVF07", RunTamlo(program, errFile))) {
      exitCode = 1;
    } else {
      std::vector<double> versionMillis;
      std::vector<double> programMillis;
      std::map<std::string, std::vector<double>> phases;
      for (int i = 0; i < kRuns && exitCode == 0; ++i) {
        RunOutcome bare = RunTamlo(version, errFile);
        RunOutcome started = RunTamlo(program, errFile);
        if (!Succeeded("tamlo --version", bare) || !Succeeded("the program PEVF07", started)) {
          exitCode = 1;
          break;
        }
        versionMillis.push_back(bare.millis);
        programMillis.push_back(started.millis);
        for (const auto& [name, millis] : Timings(started.err)) phases[name].push_back(millis);
      }
      if (exitCode == 0) {
        const double bare = Median(versionMillis);
        const double started = Median(programMillis);
        std::printf("runs of each: %d, taken in turns\n", kRuns);
        std::printf("tamlo --version                 median %8.2f ms\n", bare);
        std::printf("PEVF07 up to the first packet   median %8.2f ms\n", started);
        std::printf("ratio %.2f (goal: at most 3)\n", started / bare);
        std::printf("inside the program run (medians):");
        for (const char* name : {"initialize", "shown", "close"}) {
          std::printf(" %s %.2f ms", name, Median(phases[name]));
        }
        std::printf("\n");
      }
    }
  }
  std::error_code ignored;
  fs::remove(errFile, ignored);
  fs::remove(script, ignored);
  if (ownSite) fs::remove_all(site, ignored);
  return exitCode;
}
