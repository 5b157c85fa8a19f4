// The layering of the source tree, read from the include lines themselves.
//
// Dependencies point one way (docs/ARCHITECTURE.md, "Layout"): the platform
// knows nothing of the module, the suite or the host; the module reaches the
// suite only through dispatch calls by name; inside the platform, the runtime
// is below the object model, and the object model below data access, controls
// and dispatch. A wrong include compiles, so the compiler never says so: this
// test does, naming each include that breaks a rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
  std::string file;    // relative to src/, "platform/db/fields.h"
  int line = 0;
  std::string target;  // as written between the quotes
};

// Every `#include "..."` of every source file under src/.
std::vector<Include> ReadIncludes() {
  const fs::path root = PELLOR_SOURCE_DIR;
  std::vector<Include> includes;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cc" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::string_view line(text);
      line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
      if (!line.starts_with("#")) continue;
      line.remove_prefix(1);
      line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
      if (!line.starts_with("include")) continue;
      const size_t open = line.find('"');
      const size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
      if (close == std::string_view::npos) continue;
      includes.push_back({fs::relative(entry.path(), root).generic_string(), number,
                          std::string(line.substr(open + 1, close - open - 1))});
    }
  }
  std::sort(includes.begin(), includes.end(),
            [](const Include& a, const Include& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
  return includes;
}

const std::vector<Include>& Includes() {
  static const std::vector<Include> includes = ReadIncludes();
  return includes;
}

// A folder whose files must not include from some other folders.
struct Rule {
  std::string folder;  // "platform/db/"
  std::vector<std::string> forbidden;
  std::string why;
};

const Rule kRules[] = {
    {"platform/", {"module/", "suite/", "host/", "appserver/", "gui/"}, "the platform is below everything else"},
    {"gui/",
     {"module/", "suite/", "host/", "appserver/", "platform/db/", "platform/dispatch/"},
     "the front end mirrors the control model and sees nothing else"},
    {"module/", {"suite/", "host/", "appserver/"}, "the module reaches the suite by dispatch names only"},
    {"platform/rtl/",
     {"platform/classes/", "platform/db/", "platform/dispatch/", "platform/ui/", "platform/xml/"},
     "the runtime is the bottom layer"},
    {"platform/classes/",
     {"platform/db/", "platform/dispatch/", "platform/ui/", "platform/xml/"},
     "the object model sits on the runtime only"},
    {"platform/db/", {"platform/ui/"}, "data access needs the object model, not the controls"},
    {"platform/dispatch/", {"platform/db/", "platform/ui/"}, "dispatch objects know no datasets or controls"},
};

std::vector<std::string> Violations(const Rule& rule) {
  std::vector<std::string> found;
  for (const Include& include : Includes()) {
    if (!include.file.starts_with(rule.folder)) continue;
    for (const std::string& prefix : rule.forbidden) {
      // "../" would hide where an include reaches; the tree writes every
      // include from src/, so one written relative counts as breaking the rule.
      if (include.target.starts_with(prefix) || include.target.starts_with("../")) {
        found.push_back(include.file + ":" + std::to_string(include.line) + " includes \"" + include.target + "\"");
        break;
      }
    }
  }
  return found;
}

TEST(LayeringTest, SourceTreeIsFound) {
  // Without this, a wrong path would pass every rule below with no file read.
  size_t platformFiles = 0;
  for (const Include& include : Includes()) platformFiles += include.file.starts_with("platform/") ? 1 : 0;
  EXPECT_GT(platformFiles, 0u) << "no includes read below " << PELLOR_SOURCE_DIR;
}

TEST(LayeringTest, IncludesPointDownOnly) {
  for (const Rule& rule : kRules) {
    std::vector<std::string> found = Violations(rule);
    std::string list;
    for (const std::string& line : found) list += "\n  " + line;
    std::string forbidden;
    for (const std::string& prefix : rule.forbidden) forbidden += (forbidden.empty() ? "" : ", ") + prefix;
    EXPECT_TRUE(found.empty()) << "src/" << rule.folder << " must not include " << forbidden << " (" << rule.why
                               << "):" << list;
  }
}

// Two headers that include each other, directly or through others, compile
// only by the grace of their include guards and leave a reader no order to
// read them in.
TEST(LayeringTest, HeadersIncludeNoCycle) {
  std::map<std::string, std::vector<std::string>> edges;
  for (const Include& include : Includes()) {
    if (include.file.ends_with(".h") && include.target.ends_with(".h")) edges[include.file].push_back(include.target);
  }
  enum class Mark { kNone, kOpen, kDone };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::set<std::string> cycles;
  std::function<void(const std::string&)> visit = [&](const std::string& header) {
    marks[header] = Mark::kOpen;
    path.push_back(header);
    for (const std::string& next : edges[header]) {
      if (marks[next] == Mark::kOpen) {
        std::string cycle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) cycle += *it + " -> ";
        cycles.insert(cycle + next);
      } else if (marks[next] == Mark::kNone) {
        visit(next);
      }
    }
    path.pop_back();
    marks[header] = Mark::kDone;
  };
  for (const auto& [header, targets] : edges) {
    if (marks[header] == Mark::kNone) visit(header);
  }
  std::string list;
  for (const std::string& cycle : cycles) list += "\n  " + cycle;
  EXPECT_TRUE(cycles.empty()) << "headers that include each other:" << list;
}

}  // namespace
