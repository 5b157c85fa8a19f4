/*
 * Parses a SQL-style filter condition into a tree of nodes and evaluates that tree for each row in
 * three-valued logic. Parse runs the Lexer over the whole text first, which yields a token list
 * ending in one kEnd token. The recursive-descent Parser then walks that list by index and
 * resolves each column name to an index through the caller's resolver while parsing. Each node's
 * Eval reads values through a ColumnReader and gives true, false or unknown, and Matches passes a
 * row only on true. ParseSqlOrder splits an order list on commas and spaces and does not use the
 * lexer.
 */
#include "platform/db/sql_condition.h"

#include <cmath>

#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"

namespace pellor {

namespace {

// The third value stands for a null operand or a pair of values that cannot be compared.
enum class Tri { kFalse, kTrue, kUnknown };

// Unknown stays unknown, so NOT over a comparison with a null is still unknown and still fails
// Matches.
Tri Not(Tri t) { return t == Tri::kUnknown ? t : (t == Tri::kTrue ? Tri::kFalse : Tri::kTrue); }

// ---- tokens ------------------------------------------------------------------

enum class Tok { kEnd, kIdent, kNumber, kString, kOp, kLParen, kRParen, kComma };

// The number and integral fields are set only for kNumber tokens. The pos field is the byte offset
// where the token starts, and it is reported one-based in syntax errors.
struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // identifier / keyword (as written), operator, string contents
  double number = 0;
  // Set when the literal has no '.', 'e' or 'E'. ParseOperand uses it to choose between an int64
  // and a double.
  bool integral = false;
  size_t pos = 0;
};

class Lexer {
 public:
  Lexer(std::string_view text, int codePage) : text_(text), codePage_(codePage) {}

  // The returned list always ends with exactly one kEnd token. The Parser relies on this, because
  // Take never moves past the last token.
  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    while (true) {
      Token t = Next();
      tokens.push_back(t);
      if (t.kind == Tok::kEnd) return tokens;
    }
  }

 private:
  // The position reported is the current scan position plus one, not the start of the token.
  [[noreturn]] void Fail(const std::string& what) {
    throw EDatabaseError("Syntax error in condition at position " + IntToStr(static_cast<int64_t>(pos_ + 1)) + ": " +
                         what);
  }

  // Skips every byte up to and including the space (blanks and control characters) before a token.
  // At the end of the text it returns the default kEnd token, positioned at the end.
  Token Next() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
    Token t;
    t.pos = pos_;
    if (pos_ >= text_.size()) return t;
    char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      t.kind = Tok::kLParen;
      return t;
    }
    if (c == ')') {
      ++pos_;
      t.kind = Tok::kRParen;
      return t;
    }
    if (c == ',') {
      ++pos_;
      t.kind = Tok::kComma;
      return t;
    }
    // A string starts at a quote or at an N or n directly followed by a quote, and any such prefix
    // is skipped. A doubled quote inside the string stands for one quote, so 'it''s' gives it's.
    if (c == '\'' || ((c == 'N' || c == 'n') && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'')) {
      if (c != '\'') ++pos_;
      ++pos_;
      t.kind = Tok::kString;
      while (true) {
        if (pos_ >= text_.size()) Fail("unterminated text");
        char d = text_[pos_];
        // A double-byte character in the code page is copied whole, so its second byte is never
        // taken for a closing quote.
        if (CharLengthAt(text_, pos_, codePage_) == 2) {
          t.text.append(text_.substr(pos_, 2));
          pos_ += 2;
          continue;
        }
        ++pos_;
        if (d == '\'') {
          if (pos_ < text_.size() && text_[pos_] == '\'') {
            t.text.push_back('\'');
            ++pos_;
            continue;
          }
          return t;
        }
        t.text.push_back(d);
      }
    }
    // The scan takes any run of digits and dots. Whether that run is a number is left to
    // TryStrToFloat, and the lexer raises "bad number" when that function gives nothing.
    if ((c >= '0' && c <= '9') || (c == '.' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '9')) {
      size_t start = pos_;
      while (pos_ < text_.size() && ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.')) ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        // An exponent is consumed only when a digit follows the e, with or without a sign.
        // Otherwise the scan steps back, so "1ex" lexes as the number 1 followed by the name ex.
        size_t save = pos_++;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
          while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        } else {
          pos_ = save;
        }
      }
      std::string number(text_.substr(start, pos_ - start));
      auto value = TryStrToFloat(number);
      if (!value) Fail("bad number '" + number + "'");
      t.kind = Tok::kNumber;
      t.number = *value;
      // "42" is integral, while "42.0" and "4e1" are not.
      t.integral = number.find_first_of(".eE") == std::string::npos;
      t.text = number;
      return t;
    }
    // A bracketed or double-quoted name is taken verbatim up to the first matching closing
    // character. There is no escape for that character.
    if (c == '[' || c == '"') {
      char close = c == '[' ? ']' : '"';
      size_t end = text_.find(close, pos_ + 1);
      if (end == std::string_view::npos) Fail("unterminated name");
      t.kind = Tok::kIdent;
      t.text = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return ContinueDotted(t);
    }
    if (IsIdentStart(c)) {
      size_t start = pos_;
      while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
      t.kind = Tok::kIdent;
      t.text = std::string(text_.substr(start, pos_ - start));
      return ContinueDotted(t);
    }
    // Two-character operators are tried first, so "<=" is not split into "<" and "=". "-" is lexed
    // only so that ParseOperand can read negative numbers.
    static const char* const kOps[] = {"<>", "!=", ">=", "<=", "=", "<", ">", "-"};
    for (const char* op : kOps) {
      std::string_view o(op);
      if (text_.substr(pos_, o.size()) == o) {
        pos_ += o.size();
        t.kind = Tok::kOp;
        t.text = std::string(o);
        return t;
      }
    }
    // Any other character, such as '+' or '*', is a syntax error.
    Fail(std::string("unexpected character '") + c + "'");
  }

  // "alias.name" and "db..table.name" keep only the last part.
  Token ContinueDotted(Token t) {
    // Each '.' replaces the token text with the part after it, and a run of dots is skipped. For
    // example, "t.[Amount]" gives Amount, and a trailing '.' with nothing after it fails.
    while (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '.') continue;
      if (pos_ < text_.size() && (text_[pos_] == '[' || text_[pos_] == '"')) {
        char close = text_[pos_] == '[' ? ']' : '"';
        size_t end = text_.find(close, pos_ + 1);
        if (end == std::string_view::npos) Fail("unterminated name");
        t.text = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
      } else {
        size_t start = pos_;
        while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
        if (start == pos_) Fail("a name must follow '.'");
        t.text = std::string(text_.substr(start, pos_ - start));
      }
    }
    return t;
  }

  // Besides letters and '_', the characters '$', '#' and '@' may start and continue a name.
  static bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c == '#' || c == '@';
  }
  static bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

  // The lexer only views the caller's text, so that text must outlive it. Parse uses the lexer
  // within a single expression.
  std::string_view text_;
  int codePage_;
  size_t pos_ = 0;
};

// ---- expression tree -------------------------------------------------------------

struct Operand {
  // An operand is either a column index of zero or more, which is read from the live row on every
  // Value call, or the fixed literal.
  int column = -1;  // -1: literal
  Variant literal;
  Variant Value(const ColumnReader& row) const { return column >= 0 ? row(column) : literal; }
};

// Strings give their raw text. Any other type goes through AsString.
std::string TextValue(const Variant& v) {
  if (v.Type() == VarType::kString) return v.RawString();
  return v.AsString();
}

// Dates and booleans count as numbers, so they compare numerically against numbers and numeric
// texts.
bool IsNumberLike(const Variant& v) {
  return v.IsNumeric() || v.Type() == VarType::kDate || v.Type() == VarType::kBoolean;
}

// A date goes through AsDate, and every other type goes through AsFloat.
double NumberOf(const Variant& v) { return v.Type() == VarType::kDate ? v.AsDate() : v.AsFloat(); }

// <0, 0, >0; nullopt when the values cannot be compared.
std::optional<int> Compare(const Variant& a, const Variant& b) {
  // When either side is number-like, a text on the other side is trimmed and parsed. If both sides
  // yield a number, they compare numerically: 10 against ' 9 ' gives 1. When the text does not
  // parse, as with 10 against 'abc', comparison falls through to text.
  if (IsNumberLike(a) || IsNumberLike(b)) {
    std::optional<double> x, y;
    if (IsNumberLike(a)) {
      x = NumberOf(a);
    } else if (a.IsText()) {
      x = TryStrToFloat(Trim(TextValue(a)));
    }
    if (IsNumberLike(b)) {
      y = NumberOf(b);
    } else if (b.IsText()) {
      y = TryStrToFloat(Trim(TextValue(b)));
    }
    if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
  }
  // Arrays and objects are never comparable, so the comparison becomes unknown.
  if (a.IsArray() || b.IsArray() || a.IsDispatch() || b.IsDispatch()) return std::nullopt;
  // Trailing blanks are dropped, so 'ab ' equals 'ab'. The comparison is then bytewise through
  // std::string::compare, so case matters and "Z" sorts before "a".
  std::string s = TrimRight(TextValue(a));
  std::string t = TrimRight(TextValue(b));
  int c = s.compare(t);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Base of every tree node. A row passes only when Eval gives kTrue, so both false and unknown
// reject it.
class Node : public SqlCondition {
 public:
  virtual Tri Eval(const ColumnReader& row) const = 0;
  bool Matches(const ColumnReader& row) const override { return Eval(row) == Tri::kTrue; }
};

using NodePtr = std::shared_ptr<const Node>;

// Parse returns a ConstNode holding kTrue for a blank condition.
class ConstNode : public Node {
 public:
  explicit ConstNode(Tri value) : value_(value) {}
  Tri Eval(const ColumnReader&) const override { return value_; }

 private:
  Tri value_;
};

class LogicNode : public Node {
 public:
  LogicNode(bool isAnd, NodePtr a, NodePtr b) : isAnd_(isAnd), a_(std::move(a)), b_(std::move(b)) {}
  // The right side is not evaluated once the left side decides the result: AND stops on false and
  // OR stops on true. Otherwise the logic is Kleene's: false AND unknown is false, true OR unknown
  // is true, and any other mix with unknown is unknown.
  Tri Eval(const ColumnReader& row) const override {
    Tri x = a_->Eval(row);
    if (isAnd_ && x == Tri::kFalse) return Tri::kFalse;
    if (!isAnd_ && x == Tri::kTrue) return Tri::kTrue;
    Tri y = b_->Eval(row);
    if (isAnd_) {
      if (y == Tri::kFalse) return Tri::kFalse;
      return x == Tri::kTrue && y == Tri::kTrue ? Tri::kTrue : Tri::kUnknown;
    }
    if (y == Tri::kTrue) return Tri::kTrue;
    return x == Tri::kFalse && y == Tri::kFalse ? Tri::kFalse : Tri::kUnknown;
  }

 private:
  bool isAnd_;
  NodePtr a_, b_;
};

class NotNode : public Node {
 public:
  explicit NotNode(NodePtr a) : a_(std::move(a)) {}
  Tri Eval(const ColumnReader& row) const override { return Not(a_->Eval(row)); }

 private:
  NodePtr a_;
};

class CompareNode : public Node {
 public:
  // The op text comes from the lexer, and the parser never passes "-". The final else branch
  // therefore handles ">=".
  CompareNode(std::string op, Operand a, Operand b) : op_(std::move(op)), a_(std::move(a)), b_(std::move(b)) {}
  Tri Eval(const ColumnReader& row) const override {
    Variant x = a_.Value(row), y = b_.Value(row);
    // A null on either side gives unknown, so "x = NULL" never passes and IS NULL is needed to
    // test for null.
    if (x.IsBlank() || y.IsBlank()) return Tri::kUnknown;
    auto c = Compare(x, y);
    if (!c) return Tri::kUnknown;
    bool r;
    if (op_ == "=") {
      r = *c == 0;
    } else if (op_ == "<>" || op_ == "!=") {
      r = *c != 0;
    } else if (op_ == "<") {
      r = *c < 0;
    } else if (op_ == "<=") {
      r = *c <= 0;
    } else if (op_ == ">") {
      r = *c > 0;
    } else {
      r = *c >= 0;
    }
    return r ? Tri::kTrue : Tri::kFalse;
  }

 private:
  std::string op_;
  Operand a_, b_;
};

// "%" matches any run of characters and "_" matches one character, where a double-byte character
// counts as one. There is no escape character, and matching compares bytes. On a mismatch the last
// "%" absorbs one more character of s and matching resumes after it. For example, "abcbd" against
// "%bd" retries from index 1, 2 and 3 until "bd" lines up.
bool LikeMatch(std::string_view s, std::string_view p, int codePage) {
  // Iterative matching with backtracking on the last "%".
  size_t si = 0, pi = 0, starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '%') {
      starP = ++pi;
      starS = si;
      continue;
    }
    if (pi < p.size()) {
      // A literal pattern character matches only when its byte length and bytes are the same as
      // the text's. "_" advances the pattern by one byte but the text by a whole character.
      size_t pl = CharLengthAt(p, pi, codePage), sl = CharLengthAt(s, si, codePage);
      if (p[pi] == '_' || (pl == sl && s.substr(si, sl) == p.substr(pi, pl))) {
        si += sl;
        pi += p[pi] == '_' ? 1 : pl;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    starS += CharLengthAt(s, starS, codePage);
    si = starS;
    pi = starP;
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  return pi == p.size();
}

class LikeNode : public Node {
 public:
  LikeNode(Operand a, Operand pattern, int codePage) : a_(std::move(a)), p_(std::move(pattern)), codePage_(codePage) {}
  Tri Eval(const ColumnReader& row) const override {
    Variant x = a_.Value(row), p = p_.Value(row);
    if (x.IsBlank() || p.IsBlank()) return Tri::kUnknown;
    // Only the value is right-trimmed, not the pattern. So a value of 'ab ' matches the pattern
    // 'ab', but a value of 'ab' does not match the pattern 'ab '.
    return LikeMatch(TrimRight(TextValue(x)), TextValue(p), codePage_) ? Tri::kTrue : Tri::kFalse;
  }

 private:
  Operand a_, p_;
  int codePage_;
};

class InNode : public Node {
 public:
  InNode(Operand a, std::vector<Operand> list) : a_(std::move(a)), list_(std::move(list)) {}
  // Returns true at the first item that equals the value. Items that cannot be compared count as
  // unequal. A null item turns a result that would be false into unknown.
  Tri Eval(const ColumnReader& row) const override {
    Variant x = a_.Value(row);
    if (x.IsBlank()) return Tri::kUnknown;
    bool unknown = false;
    for (const Operand& o : list_) {
      Variant y = o.Value(row);
      if (y.IsBlank()) {
        unknown = true;
        continue;
      }
      auto c = Compare(x, y);
      if (c && *c == 0) return Tri::kTrue;
    }
    return unknown ? Tri::kUnknown : Tri::kFalse;
  }

 private:
  Operand a_;
  std::vector<Operand> list_;
};

class IsNullNode : public Node {
 public:
  explicit IsNullNode(Operand a) : a_(std::move(a)) {}
  // Gives only true or false, never unknown.
  Tri Eval(const ColumnReader& row) const override { return a_.Value(row).IsBlank() ? Tri::kTrue : Tri::kFalse; }

 private:
  Operand a_;
};

// ---- parser --------------------------------------------------------------------------

class Parser {
 public:
  // The resolver is held by reference, so it must live as long as the Parser. Parse keeps both
  // within one call.
  Parser(std::vector<Token> tokens, const ColumnResolver& resolve, int codePage)
      : tokens_(std::move(tokens)), resolve_(resolve), codePage_(codePage) {}

  // Leftover tokens are an error. For example, "a = 1 b" fails at b.
  NodePtr ParseAll() {
    NodePtr node = ParseOr();
    if (Peek().kind != Tok::kEnd) Fail("unexpected '" + Describe(Peek()) + "'");
    return node;
  }

 private:
  const Token& Peek() const { return tokens_[i_]; }
  // Never moves past the last token, so reading beyond the end keeps giving kEnd.
  Token Take() { return tokens_[i_ < tokens_.size() - 1 ? i_++ : i_]; }
  // Keywords are plain identifier tokens, matched with SameText.
  bool IsKeyword(const Token& t, const char* word) const { return t.kind == Tok::kIdent && SameText(t.text, word); }
  bool TakeKeyword(const char* word) {
    if (!IsKeyword(Peek(), word)) return false;
    ++i_;
    return true;
  }
  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Tok::kEnd: return "end of text";
      case Tok::kLParen: return "(";
      case Tok::kRParen: return ")";
      case Tok::kComma: return ",";
      default: return t.text;
    }
  }
  // The reported position is that of the current token, which callers rewind to when they need to.
  [[noreturn]] void Fail(const std::string& what) const {
    throw EDatabaseError("Syntax error in condition at position " + IntToStr(static_cast<int64_t>(Peek().pos + 1)) +
                         ": " + what);
  }
  void Expect(Tok kind, const char* what) {
    if (Peek().kind != kind) Fail(std::string("expected ") + what + " instead of '" + Describe(Peek()) + "'");
    ++i_;
  }

  // Precedence runs from OR (lowest) through AND and NOT to predicates. Chains group to the left,
  // so "a OR b OR c" builds ((a OR b) OR c).
  NodePtr ParseOr() {
    NodePtr left = ParseAnd();
    while (TakeKeyword("OR")) left = std::make_shared<LogicNode>(false, left, ParseAnd());
    return left;
  }
  NodePtr ParseAnd() {
    NodePtr left = ParseNot();
    while (TakeKeyword("AND")) left = std::make_shared<LogicNode>(true, left, ParseNot());
    return left;
  }
  NodePtr ParseNot() {
    // Recurses, so "NOT NOT x" parses.
    if (TakeKeyword("NOT")) return std::make_shared<NotNode>(ParseNot());
    return ParsePredicate();
  }

  NodePtr ParsePredicate() {
    // A parenthesis opens a nested condition unless it holds a plain operand.
    if (Peek().kind == Tok::kLParen) {
      size_t save = i_;
      try {
        ++i_;
        NodePtr inner = ParseOr();
        if (Peek().kind == Tok::kRParen) {
          ++i_;
          return inner;
        }
      } catch (const EDatabaseError&) {
        // Not a nested condition: read it as an operand in parentheses.
      }
      i_ = save;
    }
    Operand left = ParseOperand();
    bool negated = TakeKeyword("NOT");
    // A comparison operator is not taken after NOT, so "a NOT = 1" reaches the final error. "-" is
    // excluded because it only begins a negative number.
    if (Peek().kind == Tok::kOp && Peek().text != "-" && !negated) {
      std::string op = Take().text;
      Operand right = ParseOperand();
      return std::make_shared<CompareNode>(op, left, right);
    }
    if (TakeKeyword("LIKE")) {
      NodePtr node = std::make_shared<LikeNode>(left, ParseOperand(), codePage_);
      return negated ? std::make_shared<NotNode>(node) : node;
    }
    if (TakeKeyword("IN")) {
      Expect(Tok::kLParen, "(");
      std::vector<Operand> list;
      list.push_back(ParseOperand());
      while (Peek().kind == Tok::kComma) {
        ++i_;
        list.push_back(ParseOperand());
      }
      Expect(Tok::kRParen, ")");
      NodePtr node = std::make_shared<InNode>(left, std::move(list));
      return negated ? std::make_shared<NotNode>(node) : node;
    }
    if (TakeKeyword("BETWEEN")) {
      Operand lo = ParseOperand();
      // This AND belongs to BETWEEN. Because the upper bound is read as a single operand, the AND
      // is never taken as a logical AND.
      if (!TakeKeyword("AND")) Fail("expected AND in BETWEEN");
      Operand hi = ParseOperand();
      // BETWEEN is inclusive at both ends, so x = 3 passes "x BETWEEN 1 AND 3". It is built from
      // two comparisons that each read the left operand.
      NodePtr node = std::make_shared<LogicNode>(true, std::make_shared<CompareNode>(">=", left, lo),
                                                 std::make_shared<CompareNode>("<=", left, hi));
      return negated ? std::make_shared<NotNode>(node) : node;
    }
    // IS is accepted only without a NOT before it, so "a NOT IS NULL" is a syntax error while "a
    // IS NOT NULL" is not.
    if (!negated && TakeKeyword("IS")) {
      bool isNot = TakeKeyword("NOT");
      if (!TakeKeyword("NULL")) Fail("expected NULL after IS");
      NodePtr node = std::make_shared<IsNullNode>(left);
      return isNot ? std::make_shared<NotNode>(node) : node;
    }
    Fail("expected a comparison instead of '" + Describe(Peek()) + "'");
  }

  Operand ParseOperand() {
    size_t at = i_;
    Token t = Take();
    Operand o;
    switch (t.kind) {
      case Tok::kNumber:
        // An integral literal of magnitude below 9.0e15 becomes an int64 Variant. A larger
        // literal, or one with a fraction or exponent, stays a double: "42" gives int64 42, and
        // "42.0" gives a double.
        o.literal = t.integral && std::fabs(t.number) < 9.0e15 ? Variant(static_cast<int64_t>(t.number)) : Variant(t.number);
        return o;
      case Tok::kString: o.literal = Variant(t.text); return o;
      case Tok::kOp:
        // A minus sign is accepted only directly before a number, so "-a" is a syntax error.
        if (t.text == "-" && Peek().kind == Tok::kNumber) {
          Token n = Take();
          o.literal = n.integral && std::fabs(n.number) < 9.0e15 ? Variant(-static_cast<int64_t>(n.number))
                                                                  : Variant(-n.number);
          return o;
        }
        break;
      case Tok::kIdent: {
        if (SameText(t.text, "NULL")) {
          o.literal = Variant::Null();
          return o;
        }
        static const char* const kReserved[] = {"AND", "OR", "NOT", "LIKE", "IN", "IS", "BETWEEN"};
        for (const char* word : kReserved)
          if (SameText(t.text, word)) {
            // Rewinding makes the error point at the keyword. For example, "a = AND" reports the
            // position of AND.
            i_ = at;
            Fail("expected a value instead of '" + t.text + "'");
          }
        // The column is resolved once, at parse time. An unknown name raises an error that carries
        // no position.
        int column = resolve_(t.text);
        if (column < 0) throw EDatabaseError("Invalid column name '" + t.text + "'");
        o.column = column;
        return o;
      }
      case Tok::kLParen: {
        // Parentheses around an operand may nest, as in "((a))".
        Operand inner = ParseOperand();
        Expect(Tok::kRParen, ")");
        return inner;
      }
      default: break;
    }
    // Rewinding makes the error point at the token that could not start a value.
    i_ = at;
    Fail("expected a value instead of '" + Describe(t) + "'");
  }

  std::vector<Token> tokens_;
  const ColumnResolver& resolve_;
  int codePage_;
  size_t i_ = 0;
};

}  // namespace

std::shared_ptr<const SqlCondition> SqlCondition::Parse(std::string_view text, const ColumnResolver& resolve,
                                                        int codePage) {
  // A blank condition is the constant true, so every row passes.
  if (Trim(text).empty()) return std::make_shared<ConstNode>(Tri::kTrue);
  std::vector<Token> tokens = Lexer(text, codePage).Tokens();
  Parser parser(std::move(tokens), resolve, codePage);
  return parser.ParseAll();
}

// Each comma-separated part is one word, or a name followed by ASC or DESC. Any other shape raises
// a syntax error. Splitting happens before any quotes are considered, so a quoted name containing
// a space, comma or dot is split like any other text.
std::vector<SqlOrderColumn> ParseSqlOrder(std::string_view text, const ColumnResolver& resolve) {
  std::vector<SqlOrderColumn> result;
  for (const std::string& part : SplitString(text, ",")) {
    std::string item = Trim(part);
    if (item.empty()) continue;
    SqlOrderColumn column;
    std::vector<std::string> words;
    for (const std::string& w : SplitString(item, " "))
      if (!Trim(w).empty()) words.push_back(Trim(w));
    if (words.size() == 2 && SameText(words[1], "DESC")) {
      column.descending = true;
    } else if (words.size() == 2 && SameText(words[1], "ASC")) {
    } else if (words.size() != 1) {
      throw EDatabaseError("Syntax error in order '" + item + "'");
    }
    std::string name = words[0];
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    // The name is cut at its last dot first, and then a leading bracket or quote is removed along
    // with the last character. For example, "t.[Amount]" gives "[Amount]" and then Amount.
    if (name.size() >= 2 && (name.front() == '[' || name.front() == '"')) name = name.substr(1, name.size() - 2);
    column.column = resolve(name);
    if (column.column < 0) throw EDatabaseError("Invalid column name '" + name + "'");
    result.push_back(column);
  }
  return result;
}

}  // namespace pellor
