// libTESTPRGC.so: a program module for the host's tests. It is built like a
// real program module (the module framework's controller, GetController as
// its only export) around a small form of the platform's form class, so the
// host meets the real controller and a real form life: shown, closed by its
// window, released through the posted messages, destroyed.
//
// What the form hands back as its return value tells the test what reached
// it: the start condition, the start mode and the commands the host allowed.
// A start-up array whose user ID is "nobody" is refused, and one whose user ID
// is "crash" raises, so that the host's handling of both can be seen.
//
// The form has what a script of the host needs to prove itself on: an edit,
// a button asking a question in a message dialog, a button whose handler
// raises, a main menu, a page control with a string grid holding Chinese
// texts, a button opening a modal dialog with its own edit and OK / Cancel,
// a button with a pop-up menu, a button calling ExecWork on its
// work-center manager, the controls a user chooses from (combo box, list
// box with a pop-up menu of its own, radio group, check box allowing grey,
// a check tool button), a status bar, and buttons asking the manager's
// look-up service for a pick list (F2GetData) and the calculator
// (GetCalcValue), the common phrases (GetPhrase2) and the symbol characters
// (ShowCharaters). Each result lands in a label's caption, where a script
// reads it.
#include <cstdio>
#include <string>

#include "host_support/program_support.h"
#include "module/entry/mt_controller.h"
#include "platform/classes/properties.h"
#include "platform/dispatch/class_factory.h"
#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/comctrls_pages.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/toolbar.h"

namespace {

template <class T>
T* Place(pellor::TComponent* owner, pellor::TWinControl* parent, const char* name, int top) {
  T* control = pellor::TComponent::Create<T>(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(8, top, 200, 24);
  return control;
}

// The modal dialog: an edit with OK and Cancel. OK refuses to close while
// the edit holds "wrong", as a dialog that validates its input does.
class TfrmTestDialog : public pellor::TForm {
  PELLOR_CLASS(TfrmTestDialog);

 public:
  explicit TfrmTestDialog(pellor::TComponent* owner) : TForm(owner) {
    SetName("dlgTestDialog");
    SetCaption("Test dialog");
    SetBounds(0, 0, 300, 160);
    edValue = Place<pellor::TEdit>(this, this, "edValue", 8);
    auto* ok = Place<pellor::TButton>(this, this, "btnOK", 40);
    ok->SetCaption("OK");
    ok->SetModalResult(pellor::kModalOk);
    ok->SetDefault(true);
    auto* cancel = Place<pellor::TButton>(this, this, "btnCancel", 72);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(pellor::kModalCancel);
    cancel->SetCancel(true);
    OnCloseQuery = [this](pellor::TObject*, bool& canClose) {
      canClose = ModalResult() != pellor::kModalOk || edValue->Text() != "wrong";
    };
  }

  pellor::TEdit* edValue;
};

PELLOR_DEFINE_CLASS(TfrmTestDialog, pellor::TForm);

pellor::TMenuItem* AddItem(pellor::TComponent* owner, pellor::TMenu* menu, const char* name,
                           const char* caption) {
  auto* item = pellor::TComponent::Create<pellor::TMenuItem>(owner);
  item->SetName(name);
  item->SetCaption(caption);
  menu->Items()->Add(item);
  return item;
}

class TfrmTestProgram : public pevf::testing::TTestProgramForm {
  PELLOR_CLASS(TfrmTestProgram);

 public:
  explicit TfrmTestProgram(pellor::TComponent* owner) : TTestProgramForm(owner, CloseStart::kPlatformAction) {
    SetName("frmTestProgram");
    // A name typed as "unsaved" stands for changes a user would lose: closing
    // asks first, and a "No" keeps the program open.
    TCustomForm::OnCloseQuery = [this](pellor::TObject*, bool& canClose) {
      if (edName_->Text() != "unsaved") return;
      pellor::MessageDialogRequest request;
      request.kind = pellor::DialogKind::kConfirmation;
      request.text = "Discard the changes?";
      request.buttons = {{"Yes", "Yes"}, {"No", "No"}};
      request.defaultButton = "No";
      canClose = pellor::CurrentPlatform().MessageDialog(request) == pellor::kModalYes;
    };
    // The program's own close handler: a closed program form frees itself
    // and reports how it was used.
    onClose_ = [this](pevf::IProgramForm*, pevf::TCloseAction& action) {
      action = pevf::TCloseAction::caFree;
      resultCode_ = 1;
      returnValue_ = pellor::Variant(shownWith_);
    };
    BuildControls();
  }

  static pevf::IProgramForm* Create() {
    return pellor::TCustomForm::CreateStandalone<TfrmTestProgram>();
  }

  // What the program was shown with, for its return value; the condition is
  // taken once.
  void FormShowing() override {
    shownWith_ = "condition [" + startText_ + "] mode " + std::to_string(startMode_) + " commands " +
                 std::to_string(hostCommandMask_);
    startText_.clear();
  }

  bool Start(const pellor::Variant& params) override {
    if (!TakeSession(params)) return false;
    info_.programID = "TESTPRG";
    info_.programName = "Host test program";
    if (info_.userID == "crash") throw pellor::Exception("QRN DLL Internal Error :\rno start for crash");
    return info_.userID != "nobody";
  }


  void BuildControls() {
    SetBounds(0, 0, 640, 480);
    SetCaption(pellor::Cp936("测试程序"));
    edName_ = Place<pellor::TEdit>(this, this, "edName", 8);
    auto* hello = Place<pellor::TButton>(this, this, "btnHello", 40);
    hello->SetCaption("Hello");
    hello->OnClick = [this](pellor::TObject*) { AskToSave(); };
    hello->SetHint(pellor::Cp936("说你好"));
    hello->SetShowHint(true);
    lblAnswer_ = Place<pellor::TLabel>(this, this, "lblAnswer", 72);
    auto* fail = Place<pellor::TButton>(this, this, "btnFail", 104);
    fail->SetCaption("Fail");
    fail->OnClick = [](pellor::TObject*) { throw pellor::Exception("Nothing to do here"); };
    auto* dialog = Place<pellor::TButton>(this, this, "btnDialog", 136);
    dialog->SetCaption("Dialog...");
    dialog->OnClick = [this](pellor::TObject*) { RunDialog(); };
    lblDialog_ = Place<pellor::TLabel>(this, this, "lblDialog", 168);
    edProgram_ = Place<pellor::TEdit>(this, this, "edProgram", 200);
    auto* exec = Place<pellor::TButton>(this, this, "btnExecWork", 232);
    exec->SetCaption("ExecWork");
    exec->OnClick = [this](pellor::TObject*) { RunExecWork(); };
    lblExecWork_ = Place<pellor::TLabel>(this, this, "lblExecWork", 264);

    auto* pages = Place<pellor::TPageControl>(this, this, "pcMain", 296);
    pages->SetBounds(220, 8, 400, 300);
    auto* first = pellor::TComponent::Create<pellor::TTabSheet>(this);
    first->SetName("tsFirst");
    first->SetPageControl(pages);
    auto* second = pellor::TComponent::Create<pellor::TTabSheet>(this);
    second->SetName("tsGrid");
    second->SetCaption(pellor::Cp936("数据"));
    second->SetPageControl(pages);
    pages->SetActivePage(first);
    auto* grid = Place<pellor::TStringGrid>(this, second, "sgData", 8);
    grid->SetBounds(0, 0, 380, 240);
    grid->SetColCount(3);
    grid->SetRowCount(4);
    const char* rows[][3] = {{"", "代号", "名称"}, {"1", "A01", "甲"}, {"2", "A02", "乙"},
                             {"3", "A03", "丙"}};
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 3; ++col) grid->SetCells(col, row, pellor::Cp936(rows[row][col]));
    }

    auto* menu = pellor::TComponent::Create<pellor::TMainMenu>(this);
    menu->SetName("mmMain");
    auto* file = pellor::TComponent::Create<pellor::TMenuItem>(this);
    file->SetName("miFile");
    file->SetCaption("File");
    menu->Items()->Add(file);
    auto* clear = pellor::TComponent::Create<pellor::TMenuItem>(this);
    clear->SetName("miClear");
    clear->SetCaption("Clear");
    clear->SetShortCut(pellor::TextToShortCut("Ctrl+L"));
    clear->OnClick = [this](pellor::TObject*) { edName_->Clear(); };
    file->Add(clear);
    // Disabled until the name edit holds something: opening the menu decides.
    file->OnClick = [this, clear](pellor::TObject*) { clear->SetEnabled(!edName_->Text().empty()); };
    SetMenu(menu);

    // A button with a drop-down of actions, as tool buttons have.
    auto* popup = pellor::TComponent::Create<pellor::TPopupMenu>(this);
    popup->SetName("pmMore");
    auto* upper = pellor::TComponent::Create<pellor::TMenuItem>(this);
    upper->SetName("miUpper");
    upper->SetCaption("Upper case");
    upper->OnClick = [this](pellor::TObject*) { edName_->SetText(pellor::UpperCase(edName_->Text())); };
    popup->Items()->Add(upper);
    auto* more = Place<pellor::TButton>(this, this, "btnMore", 328);
    more->SetCaption("More");
    more->OnClick = [this, popup](pellor::TObject*) {
      if (popup->Popup(0, 0) == nullptr) lblAnswer_->SetCaption("dismissed");
    };
    BuildChoices();
  }

  // The controls a user chooses from, beside the first ones; what each
  // choice did shows in lblChoice.
  void BuildChoices() {
    SetBounds(0, 0, 640, 720);
    lblChoice_ = Place<pellor::TLabel>(this, this, "lblChoice", 360);
    auto show = [this](const std::string& text) { lblChoice_->SetCaption(text); };

    auto* combo = Place<pellor::TComboBox>(this, this, "cboColour", 392);
    combo->SetStyle(pellor::csDropDownList);
    // The list is filled when it first opens, as programs fill look-up lists.
    combo->OnDropDown = [combo](pellor::TObject*) {
      if (combo->Items().Count() == 0) combo->SetItems(pevf::testing::Cp936Lines({"红", "绿", "蓝"}));
    };
    combo->OnSelect = [combo, show](pellor::TObject*) { show("colour " + combo->Text()); };

    auto* list = Place<pellor::TListBox>(this, this, "lbCity", 424);
    list->SetItems(pevf::testing::Cp936Lines({"北京", "上海", "广州"}));
    list->OnClick = [list, show](pellor::TObject*) { show("city " + list->Items()[list->ItemIndex()]); };
    list->OnDblClick = [list, show](pellor::TObject*) {
      show("opened " + list->Items()[list->ItemIndex()]);
    };
    auto* cityMenu = pellor::TComponent::Create<pellor::TPopupMenu>(this);
    cityMenu->SetName("pmCity");
    AddItem(this, cityMenu, "miCopyCity", "Copy")->OnClick = [list, show](pellor::TObject*) {
      show("copied " + (list->ItemIndex() >= 0 ? list->Items()[list->ItemIndex()] : std::string()));
    };
    // Attached by name, as a form template attaches its pop-ups; the list
    // box's own menu comes before the form's on a right click.
    pellor::SetPropValue(*list, "PopupMenu", "pmCity");

    auto* sizes = Place<pellor::TRadioGroup>(this, this, "rgSize", 456);
    sizes->SetItems(pevf::testing::Cp936Lines({"小", "中", "大"}));
    sizes->OnClick = [sizes, show](pellor::TObject*) { show("size " + sizes->Items()[sizes->ItemIndex()]); };

    auto* audit = Place<pellor::TCheckBox>(this, this, "chkAudit", 488);
    audit->SetCaption("Audit");
    audit->SetAllowGrayed(true);
    audit->OnClick = [audit, show](pellor::TObject*) {
      show(std::string("audit ") + std::string(pellor::kCheckBoxStateNames[audit->State()]));
    };

    auto* tools = pellor::TComponent::Create<pellor::TToolBar>(this);
    tools->SetName("tbMain");
    tools->SetParent(this);
    auto* bold = pellor::TComponent::Create<pellor::TToolButton>(this);
    bold->SetName("tbBold");
    bold->SetStyle(pellor::tbsCheck);
    bold->SetParent(tools);
    bold->SetHint(pellor::Cp936("粗体"));
    bold->SetShowHint(true);

    auto* status = pellor::TComponent::Create<pellor::TStatusBar>(this);
    status->SetName("sbMain");
    status->SetParent(this);
    status->Panels().Add()->SetText(pellor::Cp936("浏览"));
    status->Panels().Add()->SetText("0/3");

    // A double click on a row of the grid and a right click anywhere else.
    auto* grid = dynamic_cast<pellor::TStringGrid*>(FindComponent("sgData"));
    grid->OnDblClick = [grid, show](pellor::TObject*) { show("row " + grid->Cells(1, grid->Row())); };
    auto* formMenu = pellor::TComponent::Create<pellor::TPopupMenu>(this);
    formMenu->SetName("pmForm");
    AddItem(this, formMenu, "miStamp", "Stamp")->OnClick = [formMenu, show](pellor::TObject*) {
      show("stamp " + (formMenu->PopupComponent() != nullptr ? formMenu->PopupComponent()->Name() : ""));
    };
    pellor::SetPropValue(*this, "PopupMenu", "pmForm");
    // The grid answers a right click itself: the form's menu stays closed.
    grid->OnContextPopup = [grid, show](pellor::TObject*, pellor::TPoint, bool& handled) {
      show("menu for row " + grid->Cells(1, grid->Row()));
      handled = true;
    };

    auto* lookup = Place<pellor::TButton>(this, this, "btnLookup", 520);
    lookup->SetCaption("Look up...");
    lookup->OnClick = [this](pellor::TObject*) { RunLookup(); };
    lblLookup_ = Place<pellor::TLabel>(this, this, "lblLookup", 552);
    auto* calc = Place<pellor::TButton>(this, this, "btnCalc", 584);
    calc->SetCaption("Calculator...");
    calc->OnClick = [this](pellor::TObject*) { RunCalculator(); };
    lblCalc_ = Place<pellor::TLabel>(this, this, "lblCalc", 616);
    auto* phrase = Place<pellor::TButton>(this, this, "btnPhrase", 648);
    phrase->SetCaption(pellor::Cp936("常用语(&P)..."));
    phrase->OnClick = [this](pellor::TObject*) { RunPhrase(); };
    auto* chars = Place<pellor::TButton>(this, this, "btnChars", 680);
    chars->SetCaption("Characters...");
    chars->OnClick = [this](pellor::TObject*) { RunCharacters(); };
    lblWindow_ = Place<pellor::TLabel>(this, this, "lblWindow", 712);
    auto* server = Place<pellor::TButton>(this, this, "btnServer", 744);
    server->SetCaption("Server");
    server->OnClick = [this](pellor::TObject*) { RunServer(); };
    lblServer_ = Place<pellor::TLabel>(this, this, "lblServer", 776);
    SetBounds(0, 0, 640, 812);
  }

  // The common phrases, with the name edit's text to start from; and the
  // symbol characters, opening on group 2. What came back shows in lblWindow.
  void RunPhrase() {
    pellor::VarArgs none;
    pellor::Variant service = pellor::DispatchInvoke(workCenter_, "Com_F2Window", none);
    pellor::VarArgs call{pellor::Variant(info_.userID), pellor::Variant(info_.companyID),
                         static_cast<int>(TForm::Handle()), pellor::Variant(edName_->Text())};
    int answer = pellor::DispatchInvoke(service, "GetPhrase2", call).AsInteger();
    lblWindow_->SetCaption(answer == 0 ? "phrase " + pellor::VarToStr(call[3]) : "phrase cancelled");
  }

  void RunCharacters() {
    pellor::VarArgs none;
    pellor::Variant service = pellor::DispatchInvoke(workCenter_, "Com_F2Window", none);
    pellor::VarArgs call{pellor::Variant(info_.userID), pellor::Variant(info_.companyID), pellor::Variant(2),
                         pellor::Variant(false), static_cast<int>(TForm::Handle())};
    pellor::Variant result = pellor::DispatchInvoke(service, "ShowCharaters", call);
    lblWindow_->SetCaption(result.IsArray() && result.Count() > 0
                               ? "characters " + pellor::VarToStr(result[0]) + " group " + pellor::VarToStr(call[2])
                               : "characters cancelled");
  }

  // The evaluation factors through the manager's look-up service, as a
  // program form asks for them: the request of 19 values.
  void RunLookup() {
    pellor::VarArgs none;
    pellor::Variant service = pellor::DispatchInvoke(workCenter_, "Com_F2Window", none);
    pellor::Variant request = pellor::Variant::ArrayOf(
        {"HRSMF", "01", pellor::Variant::ArrayOf({""}), false, "", info_.companyID, "",
         static_cast<int>(TForm::Handle()), 1, true, 0, "", "", "", "", false, false, workCenter_,
         info_.userID});
    pellor::VarArgs call{request};
    pellor::Variant result = pellor::DispatchInvoke(service, "F2GetData", call);
    if (!result.IsArray() || result.Count() == 0) {
      lblLookup_->SetCaption("none");
      return;
    }
    pellor::Variant row = result[0];
    lblLookup_->SetCaption(pellor::VarToStr(row[0]) + " " + pellor::VarToStr(row[1]));
  }

  // The application server a program creates for the site's own address:
  // created by class name in this process, connected for PEVF07, then the
  // main provider's rows before and after a data request.
  void RunServer() {
    std::string text;
    // The provider protocol by its method names: its header is the data
    // layer's, which a form of controls does not include.
    auto rowsOpened = [](const pellor::Variant& appServer) {
      pellor::VarArgs open{pellor::Variant("pvdMain"), pellor::Variant(), pellor::Variant(), pellor::Variant(-1)};
      return pellor::DispatchInvoke(appServer, "AS_Open", open)[2];
    };
    auto recordCount = [](const pellor::Variant& appServer) {
      pellor::VarArgs none;
      return pellor::VarToStr(pellor::DispatchInvoke(appServer, "GetRecCount", none));
    };
    try {
      pellor::Variant appServer(pellor::CreateObject("ZEVUD01E.Class1"));
      pellor::VarArgs connect{pellor::Variant::ArrayOf({"PEVF07", info_.userID, info_.companyID, "", true, "N"})};
      text = "connect " + pellor::VarToStr(pellor::DispatchInvoke(appServer, "Connect", connect));
      pellor::Variant rows = rowsOpened(appServer);
      text += ", rows " + std::to_string(rows.Count()) + " of " + recordCount(appServer);
      pellor::VarArgs request{pellor::Variant("pvdMain"), pellor::Variant::ArrayOf({"MF004 = '1'", "MF001"})};
      pellor::DispatchInvoke(appServer, "AS_DataRequest", request);
      rows = rowsOpened(appServer);
      text += ", then " + std::to_string(rows.Count()) + " of " + recordCount(appServer) + " from " +
              pellor::VarToStr(rows[0][0]);
      pellor::CreateObject("F2WindowS.Class1");
      text += ", look-up server";
    } catch (const std::exception& error) {
      text += (text.empty() ? "" : ", ") + std::string(error.what());
    }
    lblServer_->SetCaption(text);
  }

  void RunCalculator() {
    pellor::VarArgs none;
    pellor::Variant service = pellor::DispatchInvoke(workCenter_, "Com_F2Window", none);
    pellor::VarArgs call{pellor::Variant("1+2"), static_cast<int>(TForm::Handle())};
    std::string value = pellor::VarToStr(pellor::DispatchInvoke(service, "GetCalcValue", call));
    lblCalc_->SetCaption(value.empty() ? "cancelled" : "= " + value + " from " + pellor::VarToStr(call[0]));
  }

  void AskToSave() {
    pellor::MessageDialogRequest request;
    request.kind = pellor::DialogKind::kConfirmation;
    request.text = pellor::Cp936("保存") + " " + edName_->Text() + "?";
    request.buttons = {{"Yes", "Yes"}, {"No", "No"}};
    request.defaultButton = "Yes";
    int answer = pellor::CurrentPlatform().MessageDialog(request);
    lblAnswer_->SetCaption(answer == pellor::kModalYes ? "saved" : "not saved");
  }

  void RunDialog() {
    auto* dialog = pellor::TCustomForm::Create<TfrmTestDialog>(this);
    int result = dialog->ShowModal();
    lblDialog_->SetCaption(result == pellor::kModalOk ? "OK " + dialog->edValue->Text() : "cancelled");
    delete dialog;
  }

  // As a program module calls its manager: the caller array names the
  // program to start, then the start value, the run options (action,
  // rights, condition), mode 2 and the result.
  void RunExecWork() {
    pellor::Variant caller = pellor::Variant::ArrayOf(
        {info_.userID, info_.companyID, edProgram_->Text(), static_cast<int>(TForm::Handle())});
    pellor::VarArgs call{caller, pellor::Variant("from TESTPRG"),
                         pellor::Variant::ArrayOf({0, 0xFF, pellor::Variant()}), 2, pellor::Variant()};
    int answer = pellor::DispatchInvoke(workCenter_, "ExecWork", call).AsInteger();
    lblExecWork_->SetCaption("ExecWork " + std::to_string(answer));
  }


 private:
  std::string shownWith_;
  pellor::TEdit* edName_ = nullptr;
  pellor::TLabel* lblAnswer_ = nullptr;
  pellor::TLabel* lblDialog_ = nullptr;
  pellor::TEdit* edProgram_ = nullptr;
  pellor::TLabel* lblExecWork_ = nullptr;
  pellor::TLabel* lblChoice_ = nullptr;
  pellor::TLabel* lblLookup_ = nullptr;
  pellor::TLabel* lblCalc_ = nullptr;
  pellor::TLabel* lblWindow_ = nullptr;
  pellor::TLabel* lblServer_ = nullptr;
};

PELLOR_DEFINE_CLASS(TfrmTestProgram, pellor::TForm);

// What the library main of a program module does while it loads.
struct RegisterFormClass {
  RegisterFormClass() { pevf::frmRadicalClass = &TfrmTestProgram::Create; }
} registerFormClass;

}  // namespace
