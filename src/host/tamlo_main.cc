// tamlo: the host shell that loads a program module and runs its program.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "host/host_run.h"
#include "host/script_parser.h"
#include "host/site_init.h"

namespace {

// The help text that --help prints to standard output, both for the main command and for init; its
// exit-code list is what a user reads against the codes main and Init return.
constexpr const char kUsage[] =
    "usage: tamlo [options]\n"
    "       tamlo init [--site DIR] [--modules DIR]\n"
    "\n"
    "Loads a program module, starts its program through the module's controller,\n"
    "shows it until it is closed and prints its result.\n"
    "\n"
    "  --program CODE     program code (default PEVF07); the module lib<CODE>C.so is\n"
    "                     looked for in the package folders of the client profile:\n"
    "                     section \"WorkDLLPath\" of PellorC.ini in the ClientPath that\n"
    "                     the settings store names (PELLOR_REGISTRY, else\n"
    "                     /etc/pellor/registry.ini); without that section ClientPath/C_PKG/\n"
    "  --module PATH      load this module file instead\n"
    "  --user ID          user ID of the start-up parameters\n"
    "  --company ID       company ID\n"
    "  --database NAME    database name\n"
    "  --condition TEXT   start condition handed to the program before it starts; read\n"
    "                     as UTF-8 and handed over in the program's code page, as a\n"
    "                     script's texts are\n"
    "  --action N         start action (0 normal start, 1 add, 3 edit, 5 print ...)\n"
    "  --rights N         rights bit set (decimal or 0x...; default 0xFF, all rights)\n"
    "  --modal            show the program modally (default: modeless)\n"
    "  --platform NAME    qt: real windows on the desktop's display; headless: no\n"
    "                     windows. Default: qt when DISPLAY or WAYLAND_DISPLAY is set\n"
    "                     and no script runs, else headless (saying so without a\n"
    "                     script). With --script and --platform qt the script drives\n"
    "                     the real windows (its screenshot steps take pictures)\n"
    "  --script FILE      drive the program with the steps of a script (UTF-8; \"-\" reads\n"
    "                     standard input): keys, typing, clicks, pages, grid cells,\n"
    "                     dialog answers, JSON snapshots and expectations (README.md)\n"
    "  --timings          print how long the start (Initialize), the showing (the\n"
    "                     script included) and the close took, to stderr\n"
    "  --version          the version of tamlo\n"
    "  --help             this text\n"
    "\n"
    "Headless, message dialogs are printed and take their default\n"
    "answer (or the script's), and a program window that does not close by itself is\n"
    "closed as a user would close it once the script, if any, has ended. Each event\n"
    "of the program is printed (\"event 256 created\" ...), then \"result code N\" and\n"
    "the result value.\n"
    "\n"
    "Work-center manager: the program gets the object the class factory creates for\n"
    "\"TamloWorkCenter.Manager\" (registered in the process or in the settings store's\n"
    "class table), else the suite's own manager for the --user and --company given,\n"
    "whose ExecWork starts other programs in this tamlo, beside the first.\n"
    "\n"
    "tamlo init sets up a working site, or completes one: it only adds what is\n"
    "missing and keeps every file and value that exists, and says which is which.\n"
    "  --site DIR         the site folder (default: the current folder). It gets the\n"
    "                     settings store registry.ini (unless PELLOR_REGISTRY names\n"
    "                     another file) with ClientPath DIR/client/, ServerPath\n"
    "                     DIR/server/ and ProfileType 0; the client root with\n"
    "                     PellorC.ini, Log/, c_Data/ and MultiLanguage/CHS/; the server\n"
    "                     root with PellorS.ini (MainDBType SQLITE), Log/ and the\n"
    "                     database pellor.db with its seed data. It then prints the\n"
    "                     export PELLOR_REGISTRY=... line the shell needs.\n"
    "  --modules DIR      the package folder PellorC.ini names (default: lib/ beside\n"
    "                     the folder of the tamlo executable)\n"
    "\n"
    "Exit codes:\n"
    "  0  the program ran and closed\n"
    "  1  an error of the host itself\n"
    "  2  wrong usage\n"
    "  3  module not found or not loadable\n"
    "  4  the module has no GetController, or it gave no controller\n"
    "  5  the program raised an error while starting (Initialize); the text is printed\n"
    "  6  the program refused its start parameters (Initialize returned -1)\n"
    "  7  the program raised an error while conditioned, started or shown\n"
    "  8  the script cannot be read, or one of its steps failed; the message names\n"
    "     the script's FILE:LINE\n";

// Succeeds only when the whole text is one number within [low, high], and writes value only then,
// so a caller's default stays untouched on failure. For example, "0x1F" parses "1F" in base 16 to
// 31; "010" is decimal 10; "0x" alone is too short for hex, so base 10 stops at the "x" and fails.
bool ParseInteger(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but never clears it, so a value left over from an earlier call
  // would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  // Decimal, or hexadecimal with 0x (rights are bit sets); never octal, so
  // that a leading zero means nothing.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  long long parsed = std::strtoll(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // A nonzero errno means out of the range of long long, and a non-NUL end means trailing
  // characters, as in "12abc". The bounds check then rejects, for instance, 4294967296 for rights.
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Reads and parses the whole script before the program starts, so that a
// script with a typing error runs nothing.
int LoadScript(const std::string& fileName, std::optional<tamlo::Script>& script) {
  // Slurps the whole text into memory first, whether it comes from a file or from standard input,
  // so that the parser sees it in one piece.
  std::stringstream text;
  // This name is the one that parse errors carry, so messages read stdin:LINE rather than -:LINE.
  std::string shownName = fileName;
  if (fileName == "-") {
    shownName = "stdin";
    text << std::cin.rdbuf();
  } else {
    // Binary mode hands the bytes to the parser unchanged, with no newline translation.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "tamlo: cannot read the script %s: %s\n", fileName.c_str(),
                   std::strerror(errno));
      return tamlo::kExitScriptFailed;
    }
    text << in.rdbuf();
  }
  try {
    // script is assigned only when parsing succeeds; on a ScriptError the caller's optional stays
    // empty and the run stops with the script-failure code before anything loads.
    script = tamlo::ParseScript(text.str(), shownName);
  } catch (const tamlo::ScriptError& error) {
    std::fprintf(stderr, "tamlo: %s\n", error.what());
    return tamlo::kExitScriptFailed;
  }
  return tamlo::kExitOk;
}

// Prints the problem and a pointer to --help on stderr and returns the usage code, so parsers can
// write return Usage(...) in one step.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "tamlo: %s\n(tamlo --help lists the options)\n", problem.c_str());
  return tamlo::kExitUsage;
}

// argv[1] is "init" here, so options start at index 2. Both options take a folder; a repeated
// option is overwritten by the later one, and --help returns at once, even when later arguments
// are wrong.
int Init(int argc, char** argv) {
  tamlo::InitOptions options;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return tamlo::kExitOk;
    }
    if (arg != "--site" && arg != "--modules") {
      return Usage("unknown option of init " + std::string(arg));
    }
    // An empty folder argument counts as missing, so a default folder is used only when the option
    // is absent altogether.
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      return Usage("option " + std::string(arg) + " needs a folder");
    }
    (arg == "--site" ? options.site : options.modulesDir) = argv[++i];
  }
  try {
    tamlo::InitSite(options, stdout);
    return tamlo::kExitOk;
  } catch (const std::exception& error) {
    // Flushing stdout first keeps the report lines already written ahead of the error text when
    // both streams go to one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "tamlo init: %s\n", error.what());
  }
  return tamlo::kExitFailed;
}

}  // namespace

// "init" is a subcommand only as the first argument. Otherwise every argument is an option, read
// left to right, with later repeats replacing earlier values. --help and --version end parsing on
// the spot, so arguments after them are never checked.
int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "init") return Init(argc, argv);
  tamlo::HostOptions options;
  std::string scriptFile;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return tamlo::kExitOk;
    }
    // Answered before anything is loaded: it is also the measure of how fast
    // the bare process starts.
    if (arg == "--version") {
      std::fputs("tamlo " TAMLO_VERSION "\n", stdout);
      return tamlo::kExitOk;
    }
    if (arg == "--timings") {
      options.timings = true;
      continue;
    }
    if (arg == "--modal") {
      options.modal = true;
      continue;
    }
    // The options that consume the next argument. An unknown argument is rejected before any value
    // is taken, so a misspelt option never swallows its neighbour.
    static constexpr std::string_view kValued[] = {"--program",   "--module", "--user",   "--company", "--database",
                                                   "--condition", "--action", "--rights", "--script",  "--platform"};
    bool valued = false;
    for (std::string_view name : kValued) valued = valued || arg == name;
    if (!valued) return Usage("unknown option " + std::string(arg));
    // Only a value that is absent is refused here; an empty value passes on to the checks below,
    // where only --program and --script refuse it.
    if (i + 1 >= argc) return Usage("option " + std::string(arg) + " needs a value");
    std::string value = argv[++i];
    if (arg == "--program") {
      // A slash means a path, which belongs to --module; a program code becomes part of the
      // lib<CODE>C.so file name.
      if (value.empty() || value.find('/') != std::string::npos) {
        return Usage("--program needs a program code, not a path (use --module for a file)");
      }
      options.programCode = value;
    } else if (arg == "--module") {
      options.modulePath = value;
    } else if (arg == "--user") {
      options.user = value;
    } else if (arg == "--company") {
      options.company = value;
    } else if (arg == "--database") {
      options.database = value;
    } else if (arg == "--condition") {
      options.condition = value;
    } else if (arg == "--action") {
      long long n = 0;
      // Range-checked as a 32-bit signed integer before the narrowing cast, so the cast cannot
      // wrap.
      if (!ParseInteger(value, INT32_MIN, INT32_MAX, n)) return Usage("--action needs an integer");
      options.action = static_cast<int32_t>(n);
    } else if (arg == "--platform") {
      if (value == "qt") {
        options.platform = tamlo::PlatformChoice::kQt;
      } else if (value == "headless") {
        options.platform = tamlo::PlatformChoice::kHeadless;
      } else {
        return Usage("--platform needs qt or headless");
      }
    } else if (arg == "--script") {
      if (value.empty()) return Usage("--script needs a file (- for standard input)");
      scriptFile = value;
    } else if (arg == "--rights") {
      long long n = 0;
      // The full unsigned 32-bit range, so "0xFFFFFFFF" is accepted while any negative value is
      // refused.
      if (!ParseInteger(value, 0, UINT32_MAX, n)) return Usage("--rights needs a non-negative integer");
      options.rights = static_cast<uint32_t>(n);
    }
  }
  // The script is read only after all options are parsed, and before RunProgram, so an unreadable
  // or malformed script exits with its own code without loading the module.
  if (!scriptFile.empty()) {
    int loaded = LoadScript(scriptFile, options.script);
    if (loaded != tamlo::kExitOk) return loaded;
  }
  // RunProgram's return value is the exit code. Any exception escaping it, including one that is
  // not a std::exception, is reported on stderr and turned into the host-failure code.
  try {
    return tamlo::RunProgram(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tamlo: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "tamlo: unknown error\n");
  }
  return tamlo::kExitFailed;
}
