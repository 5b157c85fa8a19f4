// Writes the conversion library's tables as C++ source, once per build.
//
//   convlib_tablegen OUTPUT.cc STCharacters.txt TWVariants.txt TWVariantsRev.txt TSCharacters.txt
//
// The inputs are OpenCC's character dictionaries as text (opencc_dict turns
// its installed .ocd2 files into these): one UTF-8 line per character, the
// character, a tab, and its counterparts separated by blanks, the usual one
// first. Big5 is Taiwan's code page, so each direction follows the character
// steps of OpenCC's Taiwan conversions: simplified -> traditional -> Taiwan
// form ("为" -> "爲" -> "為"), and back. For every character of the source
// code page the generator goes source bytes -> UTF-16 -> counterpart ->
// target bytes through the runtime's code-page layer, so the tables agree
// with every other conversion of the system. OpenCC converts phrase by phrase
// and far too slowly for texts the size of a grid; one table look-up per
// character is what the library needs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "suite/convlib/conversion_table.h"

namespace {

using dodezadavo::ConversionTable;

// Character -> its counterparts, in OpenCC's order.
using Dictionary = std::map<std::u16string, std::vector<std::u16string>>;

Dictionary ReadDictionary(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the dictionary " + fileName);
  Dictionary dictionary;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) {
      throw std::runtime_error(fileName + ":" + std::to_string(lineNumber) +
                               ": expected a character, a tab and its counterparts");
    }
    std::vector<std::u16string>& candidates = dictionary[pellor::Utf8ToWide(line.substr(0, tab))];
    std::istringstream words(line.substr(tab + 1));
    std::string word;
    while (words >> word) candidates.push_back(pellor::Utf8ToWide(word));
  }
  if (dictionary.empty()) throw std::runtime_error("the dictionary " + fileName + " is empty");
  return dictionary;
}

bool IsPrivateUse(const std::u16string& character) {
  return character.size() == 1 && character[0] >= 0xE000 && character[0] <= 0xF8FF;
}

// The code of `character` in `codePage` when it is exactly one character
// there (one byte, or a lead and a second byte) that reads back as itself:
// glibc writes some characters into CP950 that it cannot read again.
std::optional<std::uint16_t> Encode(const std::u16string& character, int codePage) {
  std::optional<std::string> bytes = pellor::TryWideToAnsi(character, codePage);
  if (!bytes || pellor::TryAnsiToWide(*bytes, codePage) != character) return std::nullopt;
  if (bytes->size() == 1) return static_cast<unsigned char>((*bytes)[0]);
  if (bytes->size() == 2) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>((*bytes)[0]) << 8 |
                                      static_cast<unsigned char>((*bytes)[1]));
  }
  return std::nullopt;
}

// One character: nullopt when the bytes are not exactly one character.
std::optional<std::u16string> DecodeOne(const std::string& bytes, int codePage) {
  std::optional<std::u16string> wide = pellor::TryAnsiToWide(bytes, codePage);
  if (!wide || wide->empty()) return std::nullopt;
  // A character outside the BMP takes a surrogate pair; anything longer is
  // more than one character.
  bool onePair = wide->size() == 2 && (*wide)[0] >= 0xD800 && (*wide)[0] <= 0xDBFF;
  if (wide->size() != 1 && !onePair) return std::nullopt;
  return wide;
}

// Where OpenCC's steps may take a character, the way OpenCC goes first: each
// step replaces a form by its first counterpart; the other counterparts, and
// the form itself, follow as fall-backs.
std::vector<std::u16string> Candidates(const std::u16string& character,
                                       const std::vector<const Dictionary*>& steps) {
  std::vector<std::u16string> forms{character};
  for (const Dictionary* step : steps) {
    std::vector<std::u16string> next;
    auto add = [&next](const std::u16string& form) {
      if (std::find(next.begin(), next.end(), form) == next.end()) next.push_back(form);
    };
    for (const std::u16string& form : forms) {
      auto found = step->find(form);
      if (found != step->end()) {
        for (const std::u16string& counterpart : found->second) add(counterpart);
      }
      add(form);
    }
    forms = std::move(next);
  }
  return forms;
}

class TableBuilder {
 public:
  TableBuilder(int from, int to, std::vector<const Dictionary*> steps)
      : from_(from), to_(to), steps_(std::move(steps)) {}

  // Fills `table` and counts what it did.
  void Build(ConversionTable& table) {
    bool leads[256] = {};
    bool trails[256] = {};
    // A byte that decodes alone is a character; the others that the runtime
    // takes for lead bytes lead, whether or not glibc assigns any pair to them
    // (Big5's user-defined rows), as the rest of the system splits texts so. A
    // byte that completes some pair may follow any lead: a well-formed pair
    // the code page leaves unassigned is one unknown character, not two bad
    // bytes.
    for (int b = 0; b < 256; ++b) {
      std::optional<std::u16string> alone = DecodeOne(std::string(1, static_cast<char>(b)), from_);
      if (alone) {
        table.single[b] = Counterpart(*alone);
        continue;
      }
      leads[b] = pellor::IsLeadByte(static_cast<unsigned char>(b), from_);
      table.single[b] = leads[b] ? dodezadavo::kLeadByte : dodezadavo::kNoCounterpart;
      if (!leads[b]) continue;
      for (int t = 0; t < 256; ++t) {
        if (DecodeOne(Pair(b, t), from_)) trails[t] = true;
      }
    }
    for (int b = 0x80; b < 0x100; ++b) {
      for (int t = 0; t < 256; ++t) {
        std::uint16_t& entry = table.pair[(b - 0x80) << 8 | t];
        if (!leads[b] || !trails[t]) {
          entry = dodezadavo::kBadTrail;
          continue;
        }
        std::optional<std::u16string> character = DecodeOne(Pair(b, t), from_);
        entry = character ? Counterpart(*character) : dodezadavo::kNoCounterpart;
        if (!character) ++unassigned_;
      }
    }
  }

  int Converted() const { return converted_; }
  int Changed() const { return changed_; }
  int Missing() const { return missing_; }
  int Unassigned() const { return unassigned_; }

 private:
  static std::string Pair(int lead, int trail) {
    return std::string{static_cast<char>(lead), static_cast<char>(trail)};
  }

  // The first candidate that the target holds: OpenCC's own choice when it
  // can, the character itself when it is common to both scripts or OpenCC
  // leaves it alone, else "?". User-defined characters mean different things
  // on the two sides and never cross.
  std::uint16_t Counterpart(const std::u16string& character) {
    ++converted_;
    if (!IsPrivateUse(character)) {
      for (const std::u16string& candidate : Candidates(character, steps_)) {
        if (std::optional<std::uint16_t> code = Encode(candidate, to_)) {
          if (candidate != character) ++changed_;
          return *code;
        }
      }
    }
    ++missing_;
    return dodezadavo::kNoCounterpart;
  }

  int from_;
  int to_;
  std::vector<const Dictionary*> steps_;
  int converted_ = 0;
  int changed_ = 0;
  int missing_ = 0;
  int unassigned_ = 0;
};

void WriteArray(std::FILE* out, const std::uint16_t* values, int count) {
  for (int i = 0; i < count; ++i) {
    std::fprintf(out, "%s0x%04X,", i % 16 == 0 ? (i == 0 ? "    " : "\n    ") : " ", values[i]);
  }
  std::fprintf(out, "\n");
}

void WriteTable(std::FILE* out, const char* name, const ConversionTable& table,
                const TableBuilder& stats) {
  std::fprintf(out,
               "\n// %d characters: %d take another form, %d have no counterpart (\"?\");"
               "\n// %d well-formed pairs are unassigned (\"?\").\n",
               stats.Converted(), stats.Changed(), stats.Missing(), stats.Unassigned());
  std::fprintf(out, "const ConversionTable %s = {\n  {\n", name);
  WriteArray(out, table.single, 256);
  std::fprintf(out, "  },\n  {\n");
  WriteArray(out, table.pair, 128 * 256);
  std::fprintf(out, "  },\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: %s OUTPUT.cc STCharacters.txt TWVariants.txt TWVariantsRev.txt "
                 "TSCharacters.txt\n",
                 argv[0]);
    return 2;
  }
  const std::string output = argv[1];
  try {
    Dictionary toTraditional = ReadDictionary(argv[2]);
    Dictionary toTaiwan = ReadDictionary(argv[3]);
    Dictionary fromTaiwan = ReadDictionary(argv[4]);
    Dictionary toSimplified = ReadDictionary(argv[5]);
    // Large: keep them off the stack.
    auto gbToBig5 = std::make_unique<ConversionTable>();
    auto big5ToGb = std::make_unique<ConversionTable>();
    TableBuilder gbSide(pellor::kCodePageGB, pellor::kCodePageBig5, {&toTraditional, &toTaiwan});
    TableBuilder big5Side(pellor::kCodePageBig5, pellor::kCodePageGB, {&fromTaiwan, &toSimplified});
    gbSide.Build(*gbToBig5);
    big5Side.Build(*big5ToGb);

    std::string temporary = output + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write " + temporary);
    std::fprintf(out,
                 "// Generated by convlib_tablegen from OpenCC's character dictionaries (STCharacters,\n"
                 "// TWVariants, TWVariantsRev, TSCharacters) and glibc's CP936 and CP950.\n"
                 "// Do not edit: the build writes it again.\n"
                 "#include \"suite/convlib/conversion_table.h\"\n\nnamespace dodezadavo {\n");
    WriteTable(out, "kGbToBig5", *gbToBig5, gbSide);
    WriteTable(out, "kBig5ToGb", *big5ToGb, big5Side);
    std::fprintf(out, "\n}  // namespace dodezadavo\n");
    bool written = std::ferror(out) == 0;
    written = std::fclose(out) == 0 && written;
    if (!written || std::rename(temporary.c_str(), output.c_str()) != 0) {
      std::remove(temporary.c_str());
      throw std::runtime_error("cannot write " + output);
    }
    std::printf("convlib_tablegen: GB->Big5 %d characters (%d changed, %d without counterpart); "
                "Big5->GB %d characters (%d changed, %d without counterpart)\n",
                gbSide.Converted(), gbSide.Changed(), gbSide.Missing(), big5Side.Converted(),
                big5Side.Changed(), big5Side.Missing());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "convlib_tablegen: %s\n", error.what());
    return 1;
  }
  return 0;
}
