// The script parser on its own: what each line becomes, and what a bad line
// says about itself.
#include "host/script_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamlo {
namespace {

using Words = std::vector<std::string>;

TEST(ScriptParserTest, SplitsWordsWithQuotesAndEscapes) {
  struct Case {
    std::string line;
    Words words;
  };
  const Case cases[] = {
      {"click   btnOK\t", {"click", "btnOK"}},
      {"type edName \"two words\"", {"type", "edName", "two words"}},
      {"type \"\"", {"type", ""}},
      {R"(expect lbl Caption "say \"hi\" \\ \t\n")", {"expect", "lbl", "Caption", "say \"hi\" \\ \t\n"}},
      {"type \"张三\"", {"type", "张三"}},
      {"a \"b\"\r", {"a", "b"}},
  };
  // The line is streamed so that a failing comparison names the case that broke.
  for (const Case& c : cases) EXPECT_EQ(SplitWords(c.line), c.words) << c.line;
}

TEST(ScriptParserTest, EachStepBecomesItsKindWithItsWords) {
  const char* text =
      "\xEF\xBB\xBF# a comment, then a blank line\n"
      "\n"
      "key F2 Ctrl+S Shift+Tab\n"
      "type \"abc\"\n"
      "type edName abc\n"
      "CLICK miSave\n"
      "focus dlg.edValue\n"
      "page pcMain 1\n"
      "cell sgData 2 3\n"
      "row sgData 4\n"
      "answer No\n"
      "popup \"\"\n"
      "close\n"
      "snapshot out.json\n"
      "expect edName Text \"a b\"\n"
      "expect cell sgData 1 2 A01\n"
      "expect dialog \"Saved.\"\n"
      "expect no dialog\n"
      "expect window dlgTestDialog\n"
      "dblclick gdPick\n"
      "rightclick lbCity\n"
      "choose cboColour \"#2\"\n"
      "check chkAudit\n"
      "UNCHECK tbBold\n";
  Script script = ParseScript(text, "t.txt");
  EXPECT_EQ(script.fileName, "t.txt");
  struct Expected {
    int line;
    StepKind kind;
    Words words;
  };
  // Words omit the verb. A one-word type gets an empty control word ({"", "abc"} against
  // {"edName", "abc"}). Popup "" and close each carry one empty word, while "expect no dialog"
  // carries none. Each expect form other than a property check is its own kind, and its second
  // word is not kept.
  const Expected expected[] = {
      {3, StepKind::kKey, {"F2", "Ctrl+S", "Shift+Tab"}},
      {4, StepKind::kType, {"", "abc"}},
      {5, StepKind::kType, {"edName", "abc"}},
      {6, StepKind::kClick, {"miSave"}},
      {7, StepKind::kFocus, {"dlg.edValue"}},
      {8, StepKind::kPage, {"pcMain", "1"}},
      {9, StepKind::kCell, {"sgData", "2", "3"}},
      {10, StepKind::kRow, {"sgData", "4"}},
      {11, StepKind::kAnswer, {"No"}},
      {12, StepKind::kPopup, {""}},
      {13, StepKind::kClose, {""}},
      {14, StepKind::kSnapshot, {"out.json"}},
      {15, StepKind::kExpectProperty, {"edName", "Text", "a b"}},
      {16, StepKind::kExpectCell, {"sgData", "1", "2", "A01"}},
      {17, StepKind::kExpectDialog, {"Saved."}},
      {18, StepKind::kExpectNoDialog, {}},
      {19, StepKind::kExpectWindow, {"dlgTestDialog"}},
      {20, StepKind::kDblClick, {"gdPick"}},
      {21, StepKind::kRightClick, {"lbCity"}},
      {22, StepKind::kChoose, {"cboColour", "#2"}},
      {23, StepKind::kCheck, {"chkAudit"}},
      {24, StepKind::kUncheck, {"tbBold"}},
  };
  // ASSERT rather than EXPECT, so the loop never indexes past a shorter steps vector.
  ASSERT_EQ(script.steps.size(), std::size(expected));
  for (size_t i = 0; i < script.steps.size(); ++i) {
    const ScriptStep& step = script.steps[i];
    EXPECT_EQ(step.line, expected[i].line) << i;
    EXPECT_EQ(step.kind, expected[i].kind) << i;
    EXPECT_EQ(step.words, expected[i].words) << i;
  }
  // Keys are virtual-key codes with their modifiers.
  EXPECT_EQ(script.steps[0].keys, (std::vector<KeyStroke>{{0x71, false, false, false},
                                                          {'S', false, true, false},
                                                          {0x09, true, false, false}}));
  // "cell sgData 2 3" puts 2 in col and 3 in row while keeping both in words; a row step sets only
  // row, and "expect cell sgData 1 2 A01" fills col 1 and row 2 the same way.
  EXPECT_EQ(script.steps[6].col, 2);
  EXPECT_EQ(script.steps[6].row, 3);
  EXPECT_EQ(script.steps[7].row, 4);
  EXPECT_EQ(script.steps[13].col, 1);
  EXPECT_EQ(script.steps[13].row, 2);
}

// Keys no menu shortcut names, with the same modifiers in any order; a click
// at a point; a beep count.
TEST(ScriptParserTest, KeysBeyondShortcutsClickPointsAndBeeps) {
  // Reading the expected strokes, a KeyStroke holds the key code, then shift, ctrl and alt. Bare
  // punctuation names its own key, so "Ctrl+Shift+." gives {0xBE, true, true, false} and "Alt+F4"
  // gives {0x73, false, false, true}.
  Script script = ParseScript("key = Shift+- . , Ctrl+Shift+. Apps NumEnter Alt+F4\nclick edName 5 7\n"
                              "expect beeps 2\n",
                              "s.txt");
  EXPECT_EQ(script.steps[0].keys, (std::vector<KeyStroke>{{0xBB, false, false, false},
                                                          {0xBD, true, false, false},
                                                          {0xBE, false, false, false},
                                                          {0xBC, false, false, false},
                                                          {0xBE, true, true, false},
                                                          {0x5D, false, false, false},
                                                          {0x0D, false, false, false},
                                                          {0x73, false, false, true}}));
  // The two numbers after a click name a point and are kept in col and row (x 5, y 7).
  EXPECT_EQ(script.steps[1].kind, StepKind::kClick);
  EXPECT_EQ(script.steps[1].col, 5);
  EXPECT_EQ(script.steps[1].row, 7);
  // The beep count is carried in the row field.
  EXPECT_EQ(script.steps[2].kind, StepKind::kExpectBeeps);
  EXPECT_EQ(script.steps[2].row, 2);
}

// Keys held in pointer steps, a check of a grid cell, the pointer's press,
// move and release.
TEST(ScriptParserTest, HeldKeysGridChecksAndPointerSteps) {
  // A trailing key word names keys held during a pointer step and is removed from words. Lowercase
  // "ctrl" is accepted.
  Script script = ParseScript("row gdHead 2 ctrl\ncell gdHead 1 3 Ctrl+Shift\nchoose lbCity #1 Shift\n"
                              "check gdHead 3 4\npress gdHead 10 20 Alt\nmove gdHead 11 21\nrelease gdHead 12 22\n"
                              "click gdHead 5 6 Shift\n",
                              "s.txt");
  // A held KeyStroke has code 0 and only its modifier flags set.
  EXPECT_EQ(script.steps[0].held, (KeyStroke{0, false, true, false}));
  EXPECT_EQ(script.steps[0].words, (std::vector<std::string>{"gdHead", "2"}));
  EXPECT_EQ(script.steps[1].held, (KeyStroke{0, true, true, false}));
  EXPECT_EQ(script.steps[2].held, (KeyStroke{0, true, false, false}));
  EXPECT_EQ(script.steps[2].words.size(), 2u);
  // "check GRID COL ROW" stays kCheck, with the cell in col and row.
  EXPECT_EQ(script.steps[3].kind, StepKind::kCheck);
  EXPECT_EQ(script.steps[3].col, 3);
  EXPECT_EQ(script.steps[3].row, 4);
  EXPECT_EQ(script.steps[4].kind, StepKind::kPress);
  EXPECT_EQ(script.steps[4].held, (KeyStroke{0, false, false, true}));
  EXPECT_EQ(script.steps[5].kind, StepKind::kMove);
  EXPECT_EQ(script.steps[5].col, 11);
  EXPECT_EQ(script.steps[6].kind, StepKind::kRelease);
  EXPECT_EQ(script.steps[6].row, 22);
  EXPECT_EQ(script.steps[7].held, (KeyStroke{0, true, false, false}));
}

// Each message must begin with the file and line, then the problem. A single coordinate, a
// negative row and a word where a number belongs are all refused.
TEST(ScriptParserTest, ABadLineNamesFileLineAndProblem) {
  struct Case {
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {"frobnicate x", "s.txt:2: unknown step 'frobnicate'"},
      {"key F2 Hyper+Q", "s.txt:2: unknown key 'Hyper+Q'"},
      {"key", "s.txt:2: usage: key KEY..."},
      {"click", "s.txt:2: usage: click NAME [X Y [KEYS]]"},
      {"click edName 5", "s.txt:2: usage: click NAME [X Y [KEYS]]"},
      {"click edName 5 6 Hyper", "s.txt:2: 'Hyper' names no keys to hold"},
      {"row gdHead 2 Ctrl+Meta", "s.txt:2: 'Ctrl+Meta' names no keys to hold"},
      {"press gdHead 5", "s.txt:2: usage: press CONTROL X Y [KEYS]"},
      {"check gdHead 3", "s.txt:2: usage: check CONTROL | check GRID COL ROW"},
      {"key Ctrl+", "s.txt:2: unknown key 'Ctrl+'"},
      {"expect beeps many", "s.txt:2: beep count 'many' is no number from 0"},
      {"type a b c", "s.txt:2: usage: type [CONTROL] TEXT"},
      {"choose cboColour", "s.txt:2: usage: choose CONTROL ITEM"},
      {"dblclick gdPick 1 2", "s.txt:2: usage: dblclick CONTROL"},
      {"uncheck", "s.txt:2: usage: uncheck CONTROL"},
      {"cell sgData 1 -2", "s.txt:2: row '-2' is no number from 0"},
      {"row sgData x", "s.txt:2: row 'x' is no number from 0"},
      {"answer Maybe", "s.txt:2: 'Maybe' is no dialog button"},
      {"expect edName Text", "s.txt:2: usage: expect NAME PROPERTY VALUE"},
      {"type \"open", "s.txt:2: quoted text without its closing \""},
      {"type \"a\\q\"", "s.txt:2: unknown escape \\q in quoted text"},
      {"type \"a\"b", "s.txt:2: quoted text must be followed by a blank"},
  };
  for (const Case& c : cases) {
    try {
      ParseScript("click btnOK\n" + c.line + "\nclick btnCancel\n", "s.txt");
      ADD_FAILURE() << c.line << " was accepted";
    } catch (const ScriptError& error) {
      // rfind at position 0 checks only that the message starts with the expected text, so the
      // parser may add more after it.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << c.line << "\n" << error.what();
    }
  }
}

}  // namespace
}  // namespace tamlo
