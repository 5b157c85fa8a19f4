// The built tamlo-appserver as a running process, for the suite's tests and
// the fetch benchmark alike: both need its port, which it only tells on its
// standard output.
#ifndef PELLOR_TESTS_SUITE_APPSERVER_APPSERVER_PROCESS_H_
#define PELLOR_TESTS_SUITE_APPSERVER_APPSERVER_PROCESS_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace suite::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A running tamlo-appserver, killed with the object unless stopped before.
// Its standard output is read up to the line "listening on ...:PORT"; its
// standard error goes to a file for messages.
class ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& args, const std::filesystem::path& errorFile)
      : errorFile_(errorFile) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      close(out[0]);
      std::vector<char*> argv{const_cast<char*>(TAMLO_APPSERVER_FILE)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // The port of the "listening on" line, or 0 when the process ended or
  // stayed silent for a minute.
  int WaitUntilListening() {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char ch;
      if (read(out_, &ch, 1) != 1) return 0;
      if (ch != '\n') {
        line += ch;
        continue;
      }
      if (line.rfind("listening on 127.0.0.1:", 0) == 0) return std::stoi(line.substr(line.rfind(':') + 1));
      line.clear();
    }
    return 0;
  }

  // Sends `signal` and returns the exit code, or -1 when the process did
  // not exit normally within 30 seconds.
  int Stop(int signalNumber) {
    kill(pid_, signalNumber);
    for (int i = 0; i < 300; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

  std::string Errors() const { return ReadFile(errorFile_); }

  // The most memory the process has held so far (VmHWM), in KiB.
  int64_t PeakMemoryKb() const {
    std::string status = ReadFile("/proc/" + std::to_string(pid_) + "/status");
    size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::stoll(status.substr(at + 6));
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::filesystem::path errorFile_;
};

}  // namespace suite::testing

#endif  // PELLOR_TESTS_SUITE_APPSERVER_APPSERVER_PROCESS_H_
