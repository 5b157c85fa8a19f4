/*
 * Implements the shared text helpers on plain byte strings. Each helper returns a new string,
 * except SplitFirst, which also cuts the front off its argument. The field routines count fields
 * from 1 and match separators as exact byte sequences. ButtonCaption and Cp936Lines turn UTF-8
 * literals into code page 936 bytes through pellor::Cp936.
 */
#include "module/config/text_utils.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace pevf {

// Width 5 and "ab" give "   ab"; a zero or negative width returns the text unchanged.
std::string PadLeft(std::string_view text, int width, char fill) {
  std::string result;
  if (width > 0 && text.size() < static_cast<size_t>(width)) {
    result.assign(static_cast<size_t>(width) - text.size(), fill);
  }
  result.append(text);
  return result;
}

std::string PadRight(std::string_view text, int width, char fill) {
  std::string result(text);
  if (width > 0 && result.size() < static_cast<size_t>(width)) {
    result.append(static_cast<size_t>(width) - result.size(), fill);
  }
  return result;
}

// For ("a;b;c", ";", 2), the loop moves start past the first ';' to 2, and the next ';' is at 3,
// giving "b". Asking for field 4 fails at the third search and returns empty.
std::string GetToken(std::string_view text, std::string_view separator, int n) {
  if (n < 1) return std::string();
  if (separator.empty()) return n == 1 ? std::string(text) : std::string();
  size_t start = 0;
  for (int field = 1; field < n; ++field) {
    size_t found = text.find(separator, start);
    if (found == std::string_view::npos) return std::string();
    start = found + separator.size();
  }
  size_t end = text.find(separator, start);
  if (end == std::string_view::npos) end = text.size();
  return std::string(text.substr(start, end - start));
}

// Each search steps past the whole separator, so "a;;b" counts 3 and ",,," with separator ",,"
// counts 2.
int CountFields(std::string_view text, std::string_view separator) {
  if (text.empty()) return 0;
  if (separator.empty()) return 1;
  int count = 1;
  for (size_t found = text.find(separator); found != std::string_view::npos;
       found = text.find(separator, found + separator.size())) {
    ++count;
  }
  return count;
}

// For "k=v=w" with "=", the call returns "k" and leaves "v=w"; an empty separator never splits.
std::string SplitFirst(std::string& text, std::string_view separator) {
  size_t found = separator.empty() ? std::string::npos : text.find(separator);
  std::string head;
  if (found == std::string::npos) {
    head.swap(text);
    text.clear();
  } else {
    head = text.substr(0, found);
    text.erase(0, found + separator.size());
  }
  return head;
}

std::string IntToZeroStr(int width, int64_t value) {
  return pellor::Format("%.*d", {width, value});
}

std::string ReplaceAll(std::string_view text, std::string_view oldText,
                       std::string_view newText, bool trim) {
  std::string result(text);
  if (!oldText.empty() && !pellor::SameText(oldText, newText)) {
    if (newText.find(oldText) != std::string_view::npos) {
      result = pellor::StringReplaceAll(result, oldText, newText);
    } else {
      // Text before the last replacement held no occurrence, so a new one can
      // start at the earliest where it overlaps the inserted text.
      size_t from = 0;
      for (size_t found = result.find(oldText, from); found != std::string::npos;
           found = result.find(oldText, from)) {
        result.replace(found, oldText.size(), newText);
        // Stepping back oldText.size() - 1 bytes lets a match that spans the inserted text be
        // found. "aaaa", "aa" → "a" replaces at 0 three times ("aaa", "aa", "a"), restarting at 0
        // each time.
        from = found >= oldText.size() - 1 ? found - (oldText.size() - 1) : 0;
      }
    }
  }
  return trim ? pellor::Trim(result) : result;
}

std::string QuotedSqlText(std::string_view value) {
  std::string quoted = "'";
  for (char c : value) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

bool IsLocalHost(std::string_view host) { return host == "127.0.0.1"; }

std::string ButtonCaption(std::string_view buttonName) {
  struct Caption {
    const char* name;
    const char* utf8;
  };
  static const Caption kCaptions[] = {
      {"Yes", "是(&Y)"},        {"No", "否(&N)"},         {"OK", "确定"},
      {"Cancel", "取消"},       {"Abort", "中断(&A)"},    {"Retry", "重试(&R)"},
      {"Ignore", "忽略(&I)"},   {"All", "全部(&A)"},      {"NoToAll", "全否(&o)"},
      {"YesToAll", "全是(&A)"}, {"Help", "帮助(&H)"},
  };
  for (const Caption& caption : kCaptions) {
    // Names are compared case-sensitively, so "yes" comes back as it is.
    if (buttonName == caption.name) return pellor::Cp936(caption.utf8);
  }
  return std::string(buttonName);
}

// Lines are added in the order given, and each is converted on its own.
pellor::TStringList Cp936Lines(std::initializer_list<const char*> utf8) {
  pellor::TStringList lines;
  for (const char* line : utf8) lines.Add(pellor::Cp936(line));
  return lines;
}

}  // namespace pevf
