/*
 * Turns a script's text into a list of steps. ParseScript cuts the text into lines, skips blank
 * lines and lines whose first non-blank is '#', splits each remaining line into words with
 * SplitWords, and hands the words to a fresh LineParser for that line. LineParser checks each
 * command's word count, converts coordinates, held keys and key names, and fills a ScriptStep
 * whose words keep the command's remaining arguments. Each failure leaves as a ScriptError;
 * SplitWords throws without a location, and ParseScript rethrows its errors with the file name and
 * line number in front.
 */
#include "host/script_parser.h"

#include <charconv>
#include <cstring>
#include <utility>

#include "platform/rtl/strutils.h"
#include "platform/ui/menus.h"
#include "platform/ui/platform.h"

namespace tamlo {
namespace {

// '\r' counts as blank, so a line ending in CRLF leaves no carriage return on its last word.
bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }

// A cell coordinate: a decimal number from 0, nothing else.
bool ParseIndex(const std::string& word, int& value) {
  if (word.empty()) return false;
  const char* end = word.data() + word.size();
  // from_chars takes no '+' sign and no blanks. "7x" stops early, so ptr differs from end; "-3"
  // parses but fails the range check; a number too big for int gives result_out_of_range.
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  return ec == std::errc() && ptr == end && value >= 0;
}

// One parser per script line. It holds the file name by reference, so that string must outlive it,
// as ParseScript's parameter does.
class LineParser {
 public:
  LineParser(const std::string& fileName, int line) : fileName_(fileName), line_(line) {}

  [[noreturn]] void Fail(const std::string& message) const {
    // Every message carries its place, e.g. "run.txt:4: usage: focus CONTROL".
    throw ScriptError(fileName_ + ":" + std::to_string(line_) + ": " + message);
  }

  void CountIs(const std::vector<std::string>& words, size_t low, size_t high,
               const char* usage) const {
    // Both bounds are inclusive and count only the arguments, because Parse has already removed
    // the command word.
    if (words.size() < low || words.size() > high) Fail(std::string("usage: ") + usage);
  }

  // A key name: a menu shortcut's text ("Ctrl+S"), or one of the keys no
  // shortcut names, with the same modifiers before it.
  KeyStroke Key(const std::string& name) const {
    struct Extra {
      const char* name;
      uint16_t key;
    };
    // The number pad's Enter sends the Enter key, as on the original platform.
    static constexpr Extra kExtras[] = {{"=", pellor::VK_OEM_PLUS},   {",", pellor::VK_OEM_COMMA},
                                        {"-", pellor::VK_OEM_MINUS},  {".", pellor::VK_OEM_PERIOD},
                                        {"Apps", pellor::VK_APPS},    {"NumEnter", pellor::VK_RETURN}};
    KeyStroke stroke;
    std::string_view rest = name;
    // Passes repeat until one strips nothing, so modifiers may come in any order: "Alt+Shift+F5"
    // loses Alt on the first pass, Shift on the second, and the third pass ends the loop with
    // "F5". The strict size test leaves at least one character after a prefix, so "Ctrl++" keeps
    // "+" as its key.
    for (bool more = true; more;) {
      more = false;
      for (auto [prefix, flag] : {std::pair{"Shift+", &stroke.shift}, std::pair{"Ctrl+", &stroke.ctrl},
                                  std::pair{"Alt+", &stroke.alt}}) {
        if (rest.size() > std::strlen(prefix) && pellor::StartsText(prefix, rest)) {
          rest.remove_prefix(std::strlen(prefix));
          *flag = more = true;
        }
      }
    }
    // The extra names are matched, case ignored, against what is left after the modifiers.
    for (const Extra& extra : kExtras) {
      if (pellor::SameText(rest, extra.name)) {
        stroke.key = extra.key;
        return stroke;
      }
    }
    // Any other key is looked up by its whole name, modifiers included. The modifier flags
    // gathered above are then replaced by the shortcut's own bits, and its low 13 bits give the
    // key code.
    std::optional<pellor::TShortCut> shortCut = pellor::TryTextToShortCut(name);
    if (!shortCut.has_value() || *shortCut == pellor::scNone) Fail("unknown key '" + name + "'");
    stroke.key = static_cast<uint16_t>(*shortCut & 0x1FFF);
    stroke.shift = (*shortCut & pellor::scShift) != 0;
    stroke.ctrl = (*shortCut & pellor::scCtrl) != 0;
    stroke.alt = (*shortCut & pellor::scAlt) != 0;
    return stroke;
  }

  // The keys held during a pointer action: "Ctrl", "Shift", "Alt" or
  // several joined by "+" ("Ctrl+Shift"), case ignored.
  KeyStroke Held(const std::string& word) const {
    KeyStroke held;
    size_t start = 0;
    // The test uses <= so that a trailing '+' yields an empty last part. "Ctrl+" therefore fails,
    // and so does an empty word.
    while (start <= word.size()) {
      size_t plus = word.find('+', start);
      std::string part = word.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
      if (pellor::SameText(part, "Ctrl")) {
        held.ctrl = true;
      } else if (pellor::SameText(part, "Shift")) {
        held.shift = true;
      } else if (pellor::SameText(part, "Alt")) {
        held.alt = true;
      } else {
        Fail("'" + word + "' names no keys to hold (Ctrl, Shift, Alt, joined by +)");
      }
      if (plus == std::string::npos) break;
      start = plus + 1;
    }
    return held;
  }

  // An optional last word of held keys at `index`, taken off the words.
  void TakeHeld(std::vector<std::string>& words, size_t index, ScriptStep& step) const {
    // Callers have already capped the word count, so the word at `index` can only be the last one.
    // Cutting it off leaves the words with just the control and its coordinates.
    if (words.size() <= index) return;
    step.held = Held(words[index]);
    words.resize(index);
  }

  int Index(const std::string& word, const char* what) const {
    int value = 0;
    if (!ParseIndex(word, value)) Fail(std::string(what) + " '" + word + "' is no number from 0");
    return value;
  }

  // Expects at least one word. ParseScript only calls it for a line with a non-blank character,
  // from which SplitWords yields a word or throws. The command is matched case-insensitively.
  ScriptStep Parse(std::vector<std::string> words) const {
    ScriptStep step;
    step.line = line_;
    std::string command = pellor::LowerCase(words.front());
    words.erase(words.begin());
    if (command == "key") {
      CountIs(words, 1, SIZE_MAX, "key KEY...");
      step.kind = StepKind::kKey;
      for (const std::string& name : words) step.keys.push_back(Key(name));
    } else if (command == "type") {
      CountIs(words, 1, 2, "type [CONTROL] TEXT");
      step.kind = StepKind::kType;
      // A missing control becomes an empty first word, so the text is always words[1].
      if (words.size() == 1) words.insert(words.begin(), "");
    } else if (command == "click") {
      // Two arguments are refused: an X needs its Y.
      if (words.size() != 1 && words.size() != 3 && words.size() != 4) Fail("usage: click NAME [X Y [KEYS]]");
      step.kind = StepKind::kClick;
      if (words.size() >= 3) {
        step.col = Index(words[1], "x");
        step.row = Index(words[2], "y");
        TakeHeld(words, 3, step);
      }
    } else if (command == "press" || command == "move" || command == "release") {
      CountIs(words, 3, 4, (command + " CONTROL X Y [KEYS]").c_str());
      step.kind = command == "press" ? StepKind::kPress : command == "move" ? StepKind::kMove : StepKind::kRelease;
      step.col = Index(words[1], "x");
      step.row = Index(words[2], "y");
      TakeHeld(words, 3, step);
    } else if (command == "focus") {
      CountIs(words, 1, 1, "focus CONTROL");
      step.kind = StepKind::kFocus;
    } else if (command == "check" || command == "uncheck") {
      // Either a control alone or a grid with a column and row; two or four words are refused.
      if (words.size() != 1 && words.size() != 3) Fail("usage: " + command + " CONTROL | " + command + " GRID COL ROW");
      step.kind = command == "check" ? StepKind::kCheck : StepKind::kUncheck;
      if (words.size() == 3) {
        step.col = Index(words[1], "column");
        step.row = Index(words[2], "row");
      }
    } else if (command == "dblclick" || command == "rightclick") {
      CountIs(words, 1, 1, (command + " CONTROL").c_str());
      step.kind = command == "dblclick" ? StepKind::kDblClick : StepKind::kRightClick;
    } else if (command == "choose") {
      CountIs(words, 2, 3, "choose CONTROL ITEM [KEYS]");
      step.kind = StepKind::kChoose;
      TakeHeld(words, 2, step);
    } else if (command == "page") {
      CountIs(words, 2, 2, "page PAGECONTROL PAGE");
      step.kind = StepKind::kPage;
    } else if (command == "cell") {
      CountIs(words, 3, 4, "cell GRID COL ROW [KEYS]");
      step.kind = StepKind::kCell;
      step.col = Index(words[1], "column");
      step.row = Index(words[2], "row");
      TakeHeld(words, 3, step);
    } else if (command == "row") {
      CountIs(words, 2, 3, "row GRID ROW [KEYS]");
      step.kind = StepKind::kRow;
      step.row = Index(words[1], "row");
      TakeHeld(words, 2, step);
    } else if (command == "answer") {
      CountIs(words, 1, 1, "answer BUTTON");
      step.kind = StepKind::kAnswer;
      // A negative result means the name is no known dialog button.
      if (pellor::ModalResultOfButton(words[0]) < 0) {
        Fail("'" + words[0] + "' is no dialog button (Yes, No, OK, Cancel, Abort, Retry, Ignore, "
             "All, NoToAll, YesToAll, Help)");
      }
    } else if (command == "popup") {
      CountIs(words, 1, 1, "popup ITEM");
      step.kind = StepKind::kPopup;
    } else if (command == "close" || command == "snapshot") {
      CountIs(words, 0, 1, command == "close" ? "close [WINDOW]" : "snapshot [FILE]");
      step.kind = command == "close" ? StepKind::kClose : StepKind::kSnapshot;
      // Without an argument an empty word is added, so words[0] always exists for these steps.
      if (words.empty()) words.emplace_back();
    } else if (command == "expect") {
      ParseExpect(words, step);
    } else {
      Fail("unknown step '" + command + "'");
    }
    step.words = std::move(words);
    return step;
  }

 private:
  // The cases are tried in order, by word count and then by first word. For example, "expect cell
  // Grid1 2 3 Done" has five words, becomes a cell check and is left with "Grid1 2 3 Done". A
  // three-word line whose first word is "cell" is a property check of a control named cell.
  void ParseExpect(std::vector<std::string>& words, ScriptStep& step) const {
    static constexpr char kUsage[] =
        "expect NAME PROPERTY VALUE | expect cell GRID COL ROW VALUE | expect dialog TEXT | "
        "expect no dialog | expect window NAME | expect beeps N";
    std::string first = words.empty() ? "" : pellor::LowerCase(words[0]);
    if (words.size() == 5 && first == "cell") {
      step.kind = StepKind::kExpectCell;
      step.col = Index(words[2], "column");
      step.row = Index(words[3], "row");
      words.erase(words.begin());
    } else if (words.size() == 2 && first == "dialog") {
      step.kind = StepKind::kExpectDialog;
      words.erase(words.begin());
    } else if (words.size() == 2 && first == "no" && pellor::LowerCase(words[1]) == "dialog") {
      step.kind = StepKind::kExpectNoDialog;
      words.clear();
    } else if (words.size() == 2 && first == "beeps") {
      step.kind = StepKind::kExpectBeeps;
      // The expected beep count is kept in the row field.
      step.row = Index(words[1], "beep count");
      words.erase(words.begin());
    } else if (words.size() == 2 && first == "window") {
      step.kind = StepKind::kExpectWindow;
      words.erase(words.begin());
    } else if (words.size() == 3) {
      step.kind = StepKind::kExpectProperty;
    } else {
      Fail(std::string("usage: ") + kUsage);
    }
  }

  const std::string& fileName_;
  int line_;
};

}  // namespace

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] != '"') {
      while (i < line.size() && !IsBlank(line[i])) word += line[i++];
      words.push_back(std::move(word));
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      char ch = line[i++];
      if (ch == '"') {
        closed = true;
        break;
      }
      if (ch != '\\') {
        word += ch;
        continue;
      }
      // A backslash at the end of the line leaves `closed` false, so it reports the missing
      // closing quote.
      if (i >= line.size()) break;
      char escaped = line[i++];
      switch (escaped) {
        case '"': word += '"'; break;
        case '\\': word += '\\'; break;
        case 'n': word += '\n'; break;
        case 'r': word += '\r'; break;
        case 't': word += '\t'; break;
        default:
          throw ScriptError(std::string("unknown escape \\") + escaped + " in quoted text");
      }
    }
    if (!closed) throw ScriptError("quoted text without its closing \"");
    // Rejects text such as "ab"cd, where a word runs on after the closing quote.
    if (i < line.size() && !IsBlank(line[i])) {
      throw ScriptError("quoted text must be followed by a blank");
    }
    words.push_back(std::move(word));
  }
  return words;
}

Script ParseScript(std::string_view text, const std::string& fileName) {
  Script script;
  script.fileName = fileName;
  int lineNumber = 0;
  size_t start = 0;
  // Every line is counted, blank and comment lines too, so messages name the file's real line. A
  // last line without '\n' is still read, and a final '\n' adds no empty line.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // A byte-order mark is what some editors put before UTF-8 text.
    if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    size_t first = line.find_first_not_of(" \t\r");
    // '#' starts a comment only as the first non-blank; later on a line it is part of a word.
    if (first == std::string_view::npos || line[first] == '#') continue;
    LineParser parser(fileName, lineNumber);
    std::vector<std::string> words;
    try {
      words = SplitWords(line);
    } catch (const ScriptError& error) {
      // Rethrows the split error with this line's file and number in front.
      parser.Fail(error.what());
    }
    script.steps.push_back(parser.Parse(std::move(words)));
  }
  return script;
}

}  // namespace tamlo
