/*
 * Builds the calculator dialog and keeps its result label in step with the expression. Every edit
 * of edExpr runs ShowValue, and ShowValue, Compute and the OK button all go through Value: the
 * text is made single-byte ASCII by CalculatorInput, then evaluated and formatted, and an
 * ECalcError becomes a message in the window's code page. Keypad buttons never take the focus and
 * write through Insert, where operators first call CarryOn so that a selected result is extended
 * rather than replaced. The code page set by SetCodePage is used by the captions, the error texts
 * and Backspace's stepping over characters.
 */
#include "suite/lookup/calculator_window.h"

#include "platform/rtl/codepage.h"
#include "suite/lookup/calc_expression.h"
#include "suite/lookup/window_text.h"

namespace suite::lookup {

PELLOR_DEFINE_CLASS(TfrmCalculator, pellor::TForm);

namespace {

// What the user reads about a fault; `column` counts characters from 1.
std::string FaultText(CalcFault fault, size_t column) {
  // `column` is the evaluator's position plus one. Because CalculatorInput emits one byte per
  // input unit, a fault at byte 4 reads as character 5 of what the user typed.
  switch (fault) {
    case CalcFault::kEmpty:
      return "请输入算式";
    case CalcFault::kUnexpectedChar:
      return "算式第" + std::to_string(column) + "个字符有误";
    case CalcFault::kUnexpectedEnd:
      return "算式不完整";
    case CalcFault::kMissingParen:
      return "缺少右括号";
    case CalcFault::kUnmatchedParen:
      return "多余的右括号";
    case CalcFault::kDivisionByZero:
      return "除数不能为零";
    case CalcFault::kTooDeep:
      return "括号嵌套过深";
    case CalcFault::kOutOfRange:
      return "数值超出范围";
  }
  // Reached only when the fault is none of the enumerators listed above.
  return "算式有误";
}

}  // namespace

// Works on each UTF-16 unit of the decoded text. For example, a full-width '５' (0xFF15) becomes
// 0xFF15 - 0xFF01 + 0x21 = 0x35, which is '5'.
std::string CalculatorInput(std::string_view text, int codePage) {
  std::string result;
  for (char16_t c : pellor::AnsiToWide(text, codePage)) {
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c >= 0xFF01 && c <= 0xFF5E) {  // full-width forms of ASCII
      result += static_cast<char>(c - 0xFF01 + 0x21);
    } else if (c == 0x3000) {  // ideographic space
      result += ' ';
    } else if (c == 0x00D7) {
      result += '*';
    } else if (c == 0x00F7) {
      result += '/';
    } else {
      // Every unit still yields exactly one byte, so positions in the result line up with the
      // characters the user sees.
      result += '?';
    }
  }
  return result;
}

// The controls are created before SetCodePage runs at the end, because SetCodePage captions btnOK
// and btnCancel and calls ShowValue, which reads edExpr and lblResult.
TfrmCalculator::TfrmCalculator(pellor::TComponent* owner) : TForm(owner), codePage_(pellor::kCodePageGB) {
  using namespace pellor;
  SetName("frmCalculator");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(236);
  SetClientHeight(262);

  edExpr = TComponent::Create<TEdit>(this);
  edExpr->SetName("edExpr");
  edExpr->SetParent(this);
  edExpr->SetBounds(8, 8, 220, 21);
  edExpr->SetText("");

  lblResult = TComponent::Create<TLabel>(this);
  lblResult->SetName("lblResult");
  lblResult->SetParent(this);
  lblResult->SetBounds(8, 34, 220, 13);

  // A keypad of four columns: digits on the left, operators on the right.
  const char* keys[][4] = {{"7", "8", "9", "/"}, {"4", "5", "6", "*"}, {"1", "2", "3", "-"}, {"0", ".", "(", "+"}};
  auto nameOf = [](const std::string& key) -> std::string {
    if (key == "/") return "btnDiv";
    if (key == "*") return "btnMul";
    if (key == "-") return "btnSub";
    if (key == "+") return "btnAdd";
    if (key == ".") return "btnDot";
    if (key == "(") return "btnLeft";
    return "btn" + key;
  };
  // Keys are laid out at 56-pixel column and 32-pixel row steps. For example, row 1, column 3
  // ('*') lands at left 8 + 3*56 = 176 and top 56 + 32 = 88.
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      const std::string key = keys[row][col];
      TButton* button = AddButton(nameOf(key).c_str(), key, 8 + col * 56, 56 + row * 32);
      // `key` is captured by value because the loop's string is destroyed after each pass.
      button->OnClick = [this, key](TObject*) { Insert(key); };
    }
  }
  // ')' is placed off the grid, in the last row beside Backspace, C and =.
  TButton* btnRight = AddButton("btnRight", ")", 8, 184);
  btnRight->OnClick = [this](TObject*) { Insert(")"); };
  TButton* btnBack = AddButton("btnBack", "<-", 64, 184);
  btnBack->OnClick = [this](TObject*) {
    // As Backspace: the selection, else the character before the caret
    // (which may take two bytes).
    if (edExpr->SelLength() == 0) {
      const int caret = edExpr->SelStart();
      if (caret == 0) return;
      // PrevCharStart finds where the preceding character begins in the code page, so a
      // double-byte character is removed whole and is never split.
      const int from = static_cast<int>(pellor::PrevCharStart(edExpr->Text(), caret, codePage_));
      edExpr->SetSelStart(from);
      edExpr->SetSelLength(caret - from);
    }
    // This deletes either the user's selection or the range the branch above has just selected.
    edExpr->SetSelText("");
  };
  TButton* btnClear = AddButton("btnClear", "C", 120, 184);
  btnClear->OnClick = [this](TObject*) { edExpr->SetText(""); };
  btnEquals = AddButton("btnEquals", "=", 176, 184);
  btnEquals->OnClick = [this](TObject*) { Compute(); };
  // The "=" key computes as the button does; an operator typed over a
  // result that is selected carries on from it.
  edExpr->OnKeyPress = [this](TObject*, char& key) {
    if (key == '=') {
      Compute();
      // Zeroing the key keeps the '=' itself out of the expression.
      key = 0;
    } else if (IsOperator(key)) {
      // The key is left as it is, so the operator is still typed, now after the result.
      CarryOn();
    }
  };

  btnOK = AddButton("btnOK", "", 72, 226);
  btnOK->SetTabStop(true);
  btnOK->SetDefault(true);
  btnOK->SetModalResult(kModalOk);
  // SetModalResult has already made OK close the window with kModalOk. Resetting the result to
  // kModalNone after the error is shown keeps the window open.
  btnOK->OnClick = [this](TObject*) {
    std::string error;
    if (!Value(&error)) {
      MessageDialogRequest request;
      request.kind = DialogKind::kError;
      request.text = error;
      request.buttons = {{"OK", WindowText("确定", codePage_)}};
      request.defaultButton = "OK";
      request.caption = Caption();
      request.fontName = Font()->Name();
      request.fontCharset = Font()->Charset();
      CurrentPlatform().MessageDialog(request);
      SetModalResult(kModalNone);
    }
  };
  btnCancel = AddButton("btnCancel", "", 156, 226);
  btnCancel->SetTabStop(true);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(kModalCancel);

  SetCodePage(codePage_);
  SetActiveControl(edExpr);
  // Hooked up last, so text set during construction fires no handler; SetCodePage above has
  // already shown the first value.
  edExpr->OnChange = [this](TObject*) { ShowValue(); };
}

pellor::TButton* TfrmCalculator::AddButton(const char* name, const std::string& caption, int left, int top) {
  auto* button = pellor::TComponent::Create<pellor::TButton>(this);
  button->SetName(name);
  button->SetParent(this);
  // Each key is 52 pixels wide, which leaves a 4-pixel gap at the 56-pixel step of the keypad.
  button->SetBounds(left, top, 52, 28);
  button->SetCaption(caption);
  // The keypad leaves the focus in edExpr, so that Enter after a click is
  // still OK and typing goes on where it was.
  button->SetTabStop(false);
  return button;
}

bool TfrmCalculator::IsOperator(char key) { return key == '+' || key == '-' || key == '*' || key == '/'; }

void TfrmCalculator::CarryOn() {
  const int size = static_cast<int>(edExpr->Text().size());
  // Only a selection that covers the whole non-empty text from position 0 counts as a result, and
  // the caret is then moved past its end. Any partial selection is left to be replaced.
  if (size > 0 && edExpr->SelStart() == 0 && edExpr->SelLength() == size) edExpr->SetSelStart(size);
}

void TfrmCalculator::Insert(const std::string& key) {
  // Only the four single-character operators carry on; digits, '.' and parentheses replace a
  // selected result.
  if (key.size() == 1 && IsOperator(key[0])) CarryOn();
  edExpr->SetSelText(key);
}

void TfrmCalculator::Compute() {
  std::optional<std::string> value = Value();
  if (!value) {
    pellor::CurrentPlatform().Beep();
    return;
  }
  // The result stays selected: a digit starts a new expression, an operator
  // carries on from the result.
  edExpr->SetText(*value);
  edExpr->SelectAll();
}

void TfrmCalculator::SetCodePage(int codePage) {
  codePage_ = codePage;
  SetWindowCodePage(*this, codePage);
  SetCaption(WindowText("计算器", codePage));
  btnOK->SetCaption(WindowText("确定", codePage));
  btnCancel->SetCaption(WindowText("取消", codePage));
  // Both widths are set to 75 pixels, wider than the 52 that AddButton gave them, to fit their
  // captions.
  btnOK->SetWidth(75);
  btnCancel->SetWidth(75);
  // Redrawn here because the error text in the label depends on the code page.
  ShowValue();
}

std::optional<std::string> TfrmCalculator::Value(std::string* error) const {
  try {
    return FormatCalcValue(EvaluateExpression(CalculatorInput(edExpr->Text(), codePage_)));
  } catch (const ECalcError& e) {
    // The fault text is built in UTF-8 and converted to the window's code page, because lblResult
    // and the message dialog show it there.
    if (error != nullptr) *error = WindowText(FaultText(e.Fault(), e.Position() + 1), codePage_);
    return std::nullopt;
  }
}

void TfrmCalculator::ShowValue() {
  std::string error;
  std::optional<std::string> value = Value(&error);
  // A sound expression shows as "= " followed by its value; otherwise the label shows the error
  // text.
  lblResult->SetCaption(value ? "= " + *value : error);
}

}  // namespace suite::lookup
