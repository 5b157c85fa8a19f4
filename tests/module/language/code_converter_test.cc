// The form converter against the real conversion library, found the way the
// module finds it: through a settings store of the test's own.
#include "module/language/code_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/config/config_test_support.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/comctrls_views.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/headless_platform.h"
#include "platform/ui/menus.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/stdctrls.h"

namespace pevf {

// A control class the converter knows nothing of, whose contents a content
// converter of its own converts.
class TTestTabs : public pellor::TWinControl {
  PELLOR_CLASS(TTestTabs);

 public:
  using TWinControl::TWinControl;
  // The texts that the content converter registered by the last form test rewrites.
  std::vector<std::string> tabs;
};
// Adds nothing to TTestTabs, so that test can show a converter registered under the ancestor's
// name reaching a derived class.
class TTestTabsEx : public TTestTabs {
  PELLOR_CLASS(TTestTabsEx);

 public:
  using TTestTabs::TTestTabs;
};
PELLOR_DEFINE_CLASS(TTestTabs, pellor::TWinControl);
PELLOR_DEFINE_CLASS(TTestTabsEx, TTestTabs);

namespace {

using pellor::Variant;
using testing::TempInstallation;

// Turns a UTF-8 literal into code page 936 bytes, the encoding the forms are designed in.
std::string Gb(const char* utf8) { return pellor::Cp936(utf8); }
// Goes through wide text to reach Big5 bytes, the encoding a 950 interface expects.
std::string Big5(const char* utf8) { return pellor::WideToAnsi(pellor::Utf8ToWide(utf8), pellor::kCodePageBig5); }

// Each test writes the settings a converter reads when it is created. So Install must come before
// NewConverter, and a loop that changes the profile creates a fresh converter per case.
class CodeConverterTest : public ::testing::Test {
 protected:
  // A client root whose profile has these code pages, on a machine of
  // `system`, with the library table naming `library` ("" names none).
  void Install(const std::string& ui, const std::string& system, const std::string& db,
               const std::string& library = PELLOR_CONVLIB_FILE) {
    // The store gives the client root and the machine's code page. The library table is written
    // only when a library is named, so "" tests a converter that finds no entry at all.
    std::string store = "[Software\\QRN\\Pellor]\nClientPath=" + install_.Path("client") +
                        "\nSystemCodePage=" + system + "\n";
    if (!library.empty()) store += "[Software\\Libraries]\nDodezadavo.dll=" + library + "\n";
    // Each call rewrites both files, so a later Install fully replaces an earlier profile.
    install_.WriteFile("registry.ini", store);
    install_.WriteFile("client/PellorC.ini", "[CodePage]\nUICodePage=" + ui + "\nDBCodePage=" + db + "\n");
  }

  // The form owns the converter, and the converter reads the profile written by the last Install.
  TCodeConverter* NewConverter() { return pellor::TComponent::Create<TCodeConverter>(form_.get()); }

  template <class T>
  T* Add(const char* name) {
    // Components are named because ConvertFormExcept finds them by name.
    T* component = pellor::TComponent::Create<T>(form_.get());
    component->SetName(name);
    return component;
  }

  TempInstallation install_;
  pellor::THeadlessPlatform platform_;
  // Members are built in declaration order, so the headless platform is current before the form is
  // created. In reverse order at the end, the form goes first.
  pellor::ScopedPlatform scoped_{platform_};
  pellor::TFormPtr<pellor::TForm> form_ = pellor::TCustomForm::CreateUnowned<pellor::TForm>();
};

TEST_F(CodeConverterTest, ReadsTheClientProfileAndLoadsTheLibraryWhenAKindConvertsText) {
  struct Case {
    const char* ui;
    const char* system;
    const char* db;
    int uiKind;
    int dbKind;
    bool library;
  } cases[] = {
      {"950", "936", "936", 2, 2, true},
      {"936", "950", "936", 4, 0, true},
      {"936", "936", "950", 0, 1, true},  // the values still need the library
      {"936", "936", "936", 0, 0, false},
  };
  // Each case writes its profile, then checks what a fresh converter read and chose. The library
  // is loaded whenever either kind is nonzero, kind 4 included, and is absent only when all three
  // pages are 936.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ui) + "/" + c.system + "/" + c.db);
    Install(c.ui, c.system, c.db);
    TCodeConverter* converter = NewConverter();
    EXPECT_EQ(converter->UICodePage(), c.ui);
    EXPECT_EQ(converter->SystemCodePage(), c.system);
    EXPECT_EQ(converter->DBCodePage(), c.db);
    EXPECT_EQ(converter->UIConvertKind(), c.uiKind);
    EXPECT_EQ(converter->DBConvertKind(), c.dbKind);
    EXPECT_EQ(converter->Translator() != nullptr, c.library);
    // Deleted before the next case, so the next converter is the only one on the form.
    delete converter;
  }
}

TEST_F(CodeConverterTest, ConvertValueConvertsEveryTextOfScalarsAndArrays) {
  Install("950", "936", "936");
  TCodeConverter* converter = NewConverter();

  // Array2(1, 1) takes upper bounds, so rows holds a 2×2 grid indexed 0..1, as the At(1, 1) writes
  // show. One cell nests a one-dimensional array to check that conversion recurses.
  Variant rows = Variant::Array2(1, 1);
  rows.At(0, 0) = Variant(Gb("这个"));
  rows.At(0, 1) = Variant(12);
  rows.At(1, 0) = Variant::ArrayOf({Variant(Gb("中国"))});
  rows.At(1, 1) = Variant::Null();
  Variant big5Rows = Variant::Array2(1, 1);
  big5Rows.At(0, 0) = Variant(Big5("這個"));
  big5Rows.At(0, 1) = Variant(12);
  big5Rows.At(1, 0) = Variant::ArrayOf({Variant(Big5("中國"))});
  big5Rows.At(1, 1) = Variant::Null();

  struct Case {
    const char* what;
    Variant gb;
    Variant big5;
  } cases[] = {
      {"text", Variant(Gb("这个测试")), Variant(Big5("這個測試"))},
      {"wide text stays wide", Variant(u"这个"), Variant(u"這個")},
      {"one dimension, nested arrays too",
       Variant::ArrayOf({Variant(Gb("发行")), Variant(3.5), Variant::ArrayOf({Variant(Gb("银行")), Variant(true)})}),
       Variant::ArrayOf({Variant(Big5("發行")), Variant(3.5), Variant::ArrayOf({Variant(Big5("銀行")), Variant(true)})})},
      {"two dimensions", rows, big5Rows},
      {"integer", Variant(42), Variant(42)},
      {"boolean", Variant(false), Variant(false)},
      {"date", Variant::Date(45000.25), Variant::Date(45000.25)},
      {"null", Variant::Null(), Variant::Null()},
      {"empty", Variant(), Variant()},
  };
  // Each value must round-trip GB to Big5 and back. Kinds 0 and 4 leave it untouched, and
  // converting keeps the variant's type, so text stays narrow or wide as given and non-text values
  // pass unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(converter->ConvertValue(kConvertGBToBig5, c.gb), c.big5);
    EXPECT_EQ(converter->ConvertValue(kConvertBig5ToGB, c.big5), c.gb);
    EXPECT_EQ(converter->ConvertValue(0, c.gb), c.gb);
    EXPECT_EQ(converter->ConvertValue(4, c.gb), c.gb);
    EXPECT_EQ(converter->ConvertValue(kConvertGBToBig5, c.gb).Type(), c.gb.Type());
  }
}

TEST_F(CodeConverterTest, TheFourDirectionsFollowTheProfile) {
  const Variant gb(Gb("这个")), big5(Big5("這個"));
  struct Case {
    const char* ui;
    const char* system;
    const char* db;
    // UIConvert of GB, DBToUI of the database's text, UIRevert of Big5,
    // UIToDB of the interface's text.
    Variant uiConvert, dbToUI, uiRevert, uiToDB;
  } cases[] = {
      // A Big5 interface over a GB database: shown as Big5, stored as GB.
      {"950", "936", "936", big5, big5, gb, gb},
      // A GB interface over a Big5 database: forms as designed, values converted.
      {"936", "936", "950", gb, gb, big5, big5},
      // A GB interface on a Big5 machine: fonts only.
      {"936", "950", "936", gb, gb, big5, big5},
      {"936", "936", "936", gb, gb, big5, big5},
  };
  // On 950/936/936 all four directions convert. On 936/936/950 only the database directions
  // convert (DBToUI turns Big5 into GB and UIToDB turns GB into Big5), while UIConvert and
  // UIRevert return their input. Under 936/950/936 (kind 4) and all-936 every call returns its
  // input.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ui) + "/" + c.system + "/" + c.db);
    Install(c.ui, c.system, c.db);
    TCodeConverter* converter = NewConverter();
    EXPECT_EQ(converter->UIConvert(gb), c.uiConvert);
    // The database side reads Big5 when the database is Big5.
    EXPECT_EQ(converter->DBToUI(std::string(c.db) == "950" ? big5 : gb), c.dbToUI);
    EXPECT_EQ(converter->UIRevert(big5), c.uiRevert);
    // The input is GB when the database is 950, so a Big5 result there proves conversion.
    // Otherwise the input is Big5: a 950 interface turns it into GB, and a 936 one leaves it.
    EXPECT_EQ(converter->UIToDB(std::string(c.db) == "950" ? gb : big5), c.uiToDB);
    delete converter;
  }
}

// Each case names a library that cannot serve. A missing table entry and a missing file fail at
// loading, while the platform's own library is found but lacks the entry points.
TEST_F(CodeConverterTest, ALibraryThatCannotServeStopsTheCreation) {
  struct Case {
    const char* what;
    std::string library;
    const char* message;
  } cases[] = {
      {"no entry in the library table", "", "Load Library Dodezadavo.dll Error!"},
      {"no such file", install_.Path("lib/libDodezadavo.so"), "Load Library Dodezadavo.dll Error!"},
      {"a library without the entry points", PELLOR_PLATFORM_FILE, "Get Library Procedure Address Error!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install("950", "936", "936", c.library);
    // Counted before creating, to check that a failed creation leaves no converter on the form.
    const int before = form_->ComponentCount();
    try {
      NewConverter();
      ADD_FAILURE() << "created";
    } catch (const ETranslatorError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(form_->ComponentCount(), before);
    // A translator built on its own reads the same settings and fails the same way.
    EXPECT_THROW(TTranslator(), ETranslatorError);
  }
  // Nothing to convert, nothing loaded: a missing library is no error.
  Install("936", "936", "936", "");
  // With nothing to convert, a missing library is not even looked for, and creation succeeds
  // without a translator.
  EXPECT_EQ(NewConverter()->Translator(), nullptr);
}

// ---- Forms ------------------------------------------------------------------------

class ConvertFormTest : public CodeConverterTest {
 protected:
  // A small form of designed (GB) texts.
  void BuildForm() {
    form_->SetCaption(Gb("评价因素"));
    form_->SetHint(Gb("提示"));
    label_ = Add<pellor::TLabel>("lblName");
    label_->SetCaption(Gb("名称"));
    label_->SetHint(Gb("这个"));
    edit_ = Add<pellor::TEdit>("edName");
    edit_->SetText(Gb("这个"));
    pickList_ = Add<pellor::TComboBox>("cboKind");
    // A drop-down list with index 1 is chosen to check that the selection survives the change of
    // style.
    pickList_->SetStyle(pellor::csDropDownList);
    pickList_->SetItems(pellor::TStringList({Gb("一般"), Gb("这个")}));
    // Index 1 is the item whose text the later check expects pickList_->Text() to show.
    pickList_->SetItemIndex(1);
    // This combo is left with no selection, so its index afterwards shows what the conversion
    // chose.
    dropDown_ = Add<pellor::TComboBox>("cboFree");
    dropDown_->SetItems(pellor::TStringList({Gb("发行"), Gb("银行")}));
    simple_ = Add<pellor::TComboBox>("cboSimple");
    simple_->SetStyle(pellor::csSimple);
    list_ = Add<pellor::TListBox>("lstFields");
    list_->SetItems(pellor::TStringList({Gb("银行")}));
    memo_ = Add<pellor::TMemo>("mmoRemark");
    memo_->SetLines(pellor::TStringList({Gb("这个"), "ab"}));
    status_ = Add<pellor::TStatusBar>("sbMain");
    status_->Panels().Add()->SetText(Gb("记录"));
    view_ = Add<pellor::TListView>("lvConditions");
    view_->Columns().Add()->SetCaption(Gb("条件"));
    tree_ = Add<pellor::TTreeView>("tvGroups");
    tree_->Items().Add(nullptr, Gb("中国"));
    grid_ = Add<pellor::TStringGrid>("sgCells");
    grid_->SetCells(1, 1, Gb("发行"));
    alignGrid_ = Add<pellor::TStringAlignGrid>("sgQuery");
    alignGrid_->SetCells(0, 1, Gb("银行"));
    alignGrid_->SetCellHint(0, 1, Gb("这个"));
    // Column 2 gets its own GB font and a pick-list item with a "\t=" tail. The checks then show
    // both the charset and the text following the interface.
    alignGrid_->OwnColFont(2).SetCharset(pellor::GB2312_CHARSET);
    alignGrid_->SetColPickList(2, pellor::TStringList({Gb("等于") + "\t="}));
    menu_ = Add<pellor::TMainMenu>("mmMain");
    menuItem_ = Add<pellor::TMenuItem>("miAdd");
    menuItem_->SetCaption(Gb("新增"));
    menu_->Items()->Add(menuItem_);
    // The popup menu has no items, yet it is still expected to turn owner-drawn.
    popup_ = Add<pellor::TPopupMenu>("pmGrid");
  }

  pellor::TLabel* label_ = nullptr;
  pellor::TEdit* edit_ = nullptr;
  pellor::TComboBox* pickList_ = nullptr;
  pellor::TComboBox* dropDown_ = nullptr;
  pellor::TComboBox* simple_ = nullptr;
  pellor::TListBox* list_ = nullptr;
  pellor::TMemo* memo_ = nullptr;
  pellor::TStatusBar* status_ = nullptr;
  pellor::TListView* view_ = nullptr;
  pellor::TTreeView* tree_ = nullptr;
  pellor::TStringGrid* grid_ = nullptr;
  pellor::TStringAlignGrid* alignGrid_ = nullptr;
  pellor::TMainMenu* menu_ = nullptr;
  pellor::TMenuItem* menuItem_ = nullptr;
  pellor::TPopupMenu* popup_ = nullptr;
};

TEST_F(ConvertFormTest, ABig5InterfaceGetsBig5TextsFontsAndOwnerDrawnLists) {
  Install("950", "936", "936");
  TCodeConverter* converter = NewConverter();
  BuildForm();
  // The third argument asks for large contents too: tree items and grid cells.
  converter->ConvertForm(*form_, false, true);

  // The title bar draws in the machine's code page, GB here.
  EXPECT_EQ(form_->Caption(), Gb("评价因素"));
  EXPECT_EQ(form_->Hint(), Big5("提示"));
  EXPECT_EQ(label_->Caption(), Big5("名稱"));
  EXPECT_EQ(label_->Hint(), Big5("這個"));
  EXPECT_EQ(label_->Font()->Name(), "SimSun");
  EXPECT_EQ(label_->Font()->Charset(), pellor::CHINESEBIG5_CHARSET);
  EXPECT_EQ(edit_->Text(), Big5("這個"));
  EXPECT_EQ(pickList_->Items(), pellor::TStringList({Big5("一般"), Big5("這個")}));
  EXPECT_EQ(pickList_->ItemIndex(), 1);
  EXPECT_EQ(pickList_->Text(), Big5("這個"));
  EXPECT_EQ(pickList_->Style(), pellor::csOwnerDrawFixed);
  // A plain drop-down combo box ends owner-drawn fixed, showing an item.
  EXPECT_EQ(dropDown_->Style(), pellor::csOwnerDrawFixed);
  // The plain combo had no selection and is left showing item 0.
  EXPECT_EQ(dropDown_->ItemIndex(), 0);
  EXPECT_EQ(simple_->Style(), pellor::csSimple);
  EXPECT_EQ(list_->Items(), pellor::TStringList({Big5("銀行")}));
  EXPECT_EQ(list_->Style(), pellor::lbOwnerDrawFixed);
  EXPECT_EQ(memo_->Lines(), pellor::TStringList({Big5("這個"), "ab"}));
  EXPECT_EQ(status_->Panels().Items(0)->Text(), Big5("記錄"));
  // Columns without items are converted all the same.
  EXPECT_EQ(view_->Columns().Items(0)->Caption(), Big5("條件"));
  EXPECT_EQ(tree_->Items().Item(0)->Text(), Big5("中國"));
  EXPECT_EQ(grid_->Cells(1, 1), Big5("發行"));
  EXPECT_EQ(alignGrid_->Cells(0, 1), Big5("銀行"));
  EXPECT_EQ(alignGrid_->CellHint(0, 1), Big5("這個"));
  EXPECT_EQ(alignGrid_->CellFont(2, 1).Charset(), pellor::CHINESEBIG5_CHARSET);
  EXPECT_EQ(*alignGrid_->PickList(2, 1), pellor::TStringList({Big5("等於") + "\t="}));
  EXPECT_EQ(menuItem_->Caption(), Big5("新增"));
  EXPECT_TRUE(menu_->OwnerDraw());
  EXPECT_TRUE(popup_->OwnerDraw());
  // These screen fonts are shared by the whole program, not just this form, and the conversion
  // sets their charset too.
  for (pellor::TFont* font : {pellor::Screen().IconFont(), pellor::Screen().HintFont(), pellor::Screen().MenuFont()}) {
    EXPECT_EQ(font->Charset(), pellor::CHINESEBIG5_CHARSET);
  }
}

TEST_F(ConvertFormTest, LargeContentsOnlyWithTheContentsFlag) {
  Install("950", "950", "936");
  TCodeConverter* converter = NewConverter();
  BuildForm();
  // Without the contents flag, tree items and string grid cells keep their GB text. List view
  // column captions are converted anyway.
  converter->ConvertForm(*form_, false, false);
  // The machine is Big5 here, so the caption converts this time, unlike on a GB machine.
  EXPECT_EQ(form_->Caption(), Big5("評價因素"));  // a Big5 machine's title bar
  EXPECT_EQ(tree_->Items().Item(0)->Text(), Gb("中国"));
  EXPECT_EQ(grid_->Cells(1, 1), Gb("发行"));
  EXPECT_EQ(view_->Columns().Items(0)->Caption(), Big5("條件"));
}

TEST_F(ConvertFormTest, AGbInterfaceOnABig5MachineKeepsItsTextsButTakesGbFonts) {
  Install("936", "950", "936");
  TCodeConverter* converter = NewConverter();
  ASSERT_EQ(converter->UIConvertKind(), 4);
  BuildForm();
  // The label is set to Big5 first, so the GB2312 result shows the charset being forced, not
  // merely kept.
  label_->Font()->SetCharset(pellor::CHINESEBIG5_CHARSET);
  converter->ConvertForm(*form_, false, true);

  EXPECT_EQ(form_->Caption(), Big5("評價因素"));
  EXPECT_EQ(label_->Caption(), Gb("名称"));
  EXPECT_EQ(label_->Font()->Charset(), pellor::GB2312_CHARSET);
  EXPECT_EQ(pickList_->Items(), pellor::TStringList({Gb("一般"), Gb("这个")}));
  EXPECT_EQ(view_->Columns().Items(0)->Caption(), Gb("条件"));
  EXPECT_EQ(grid_->Cells(1, 1), Gb("发行"));
  EXPECT_EQ(pickList_->Style(), pellor::csOwnerDrawFixed);
  // Only kinds 1 and 2 turn a plain drop-down into a fixed list.
  EXPECT_EQ(dropDown_->Style(), pellor::csOwnerDrawVariable);
  EXPECT_EQ(dropDown_->ItemIndex(), -1);
  EXPECT_TRUE(menu_->OwnerDraw());
}

TEST_F(ConvertFormTest, WithoutConversionTheFormStaysAsDesigned) {
  Install("936", "936", "950");  // values convert, forms do not
  TCodeConverter* converter = NewConverter();
  BuildForm();
  // With UI kind 0 this preset charset survives, and styles and menus stay as designed.
  label_->Font()->SetCharset(pellor::CHINESEBIG5_CHARSET);
  converter->ConvertForm(*form_, false, true);
  EXPECT_EQ(label_->Caption(), Gb("名称"));
  EXPECT_EQ(label_->Font()->Charset(), pellor::CHINESEBIG5_CHARSET);
  EXPECT_EQ(pickList_->Style(), pellor::csDropDownList);
  EXPECT_FALSE(menu_->OwnerDraw());
}

TEST_F(ConvertFormTest, TheExceptionListKeepsTheNamedPropertiesAndTheContents) {
  Install("950", "936", "936");
  TCodeConverter* converter = NewConverter();
  BuildForm();
  label_->SetParentFont(true);
  // An entry is either a bare component name, matched whatever its case ("LBLNAME" finds lblName),
  // or an array of a name and the properties to keep.
  converter->ConvertFormExcept(*form_,
                               Variant::ArrayOf({Variant("LBLNAME"), Variant::ArrayOf({"edName", "Text"}),
                                                 Variant::ArrayOf({"lvConditions", "Caption", "Hint"}),
                                                 Variant::ArrayOf({"cboKind", "Style"}),
                                                 Variant::ArrayOf({"mmMain", "Font"})}),
                               true);
  // The second entry is stored as the name and its property joined by kExceptionSeparator.
  EXPECT_EQ(converter->ExceptionList()[1], std::string("edName") + kExceptionSeparator + "Text");

  // Named alone: loses its parent font, keeps everything else.
  EXPECT_FALSE(label_->ParentFont());
  EXPECT_EQ(label_->Caption(), Gb("名称"));
  // The excluded label loses its parent font and ends with the default charset, not Big5.
  EXPECT_EQ(label_->Font()->Charset(), pellor::DEFAULT_CHARSET);
  // Named with properties: those are kept, the rest converted.
  EXPECT_EQ(edit_->Text(), Gb("这个"));
  EXPECT_EQ(edit_->Font()->Charset(), pellor::CHINESEBIG5_CHARSET);
  // Only Style is kept on cboKind: its items still convert and its selection stays at 1.
  EXPECT_EQ(pickList_->Style(), pellor::csDropDownList);
  EXPECT_EQ(pickList_->Items(), pellor::TStringList({Big5("一般"), Big5("這個")}));
  EXPECT_EQ(pickList_->ItemIndex(), 1);
  // Their contents and the menu rule pass them by.
  EXPECT_EQ(view_->Columns().Items(0)->Caption(), Gb("条件"));
  EXPECT_FALSE(menu_->OwnerDraw());
  // Components without an entry are converted as ever.
  EXPECT_EQ(memo_->Lines()[0], Big5("這個"));
  // The popup menu has no entry, so it turns owner-drawn though the main menu, listed with Font,
  // did not.
  EXPECT_TRUE(popup_->OwnerDraw());
}

TEST_F(ConvertFormTest, ClassesBuiltLaterConvertTheirContentsThroughARegisteredConverter) {
  Install("950", "936", "936");
  TCodeConverter* converter = NewConverter();
  // The converter is registered by class name and applies to a class derived from it. It runs even
  // though the contents flag below is false.
  RegisterContentConverter("TTestTabs", [](pellor::TComponent& component, const TContentConversion& conversion) {
    for (std::string& tab : static_cast<TTestTabs&>(component).tabs) tab = conversion.Text(tab);
  });
  auto* tabs = Add<TTestTabsEx>("tsPages");  // a derived class takes its ancestor's
  tabs->tabs = {Gb("这个"), Gb("发行")};
  converter->ConvertForm(*form_, false, false);
  EXPECT_EQ(tabs->tabs, std::vector<std::string>({Big5("這個"), Big5("發行")}));
}

// ---- Dialogs ------------------------------------------------------------------------

TEST_F(CodeConverterTest, ShowConvertedMessageShowsAStandardDialogInTheFormsNameAndFont) {
  // In each case the charset follows the interface's page. Six blanks are appended to the text
  // unless both the interface and the machine are 950.
  struct Case {
    const char* ui;
    const char* system;
    const char* blanks;
    int charset;
  } cases[] = {
      {"936", "936", "      ", pellor::GB2312_CHARSET},
      {"950", "936", "      ", pellor::CHINESEBIG5_CHARSET},
      {"936", "950", "      ", pellor::GB2312_CHARSET},
      {"950", "950", "", pellor::CHINESEBIG5_CHARSET},
  };
  form_->SetCaption("PEVF07");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ui) + "/" + c.system);
    Install(c.ui, c.system, "936");
    TCodeConverter* converter = NewConverter();
    // Minimised beforehand, the form is expected back in the normal state once the message has
    // been shown.
    form_->SetWindowState(pellor::wsMinimized);
    // Queued before the dialog appears; the headless platform answers with it and the call returns
    // kModalNo.
    platform_.QueueAnswer("No");
    EXPECT_EQ(converter->ShowConvertedMessage("Go on?", pellor::DialogKind::kConfirmation,
                                              {1, 0}),
              pellor::kModalNo);
    const pellor::MessageDialogRequest& dialog = platform_.Dialogs().back();
    EXPECT_EQ(dialog.text, std::string("Go on?") + c.blanks);
    EXPECT_EQ(dialog.kind, pellor::DialogKind::kConfirmation);
    EXPECT_EQ(dialog.caption, "PEVF07");
    ASSERT_EQ(dialog.buttons.size(), 2u);
    EXPECT_EQ(dialog.buttons[0].name, "Yes");
    EXPECT_EQ(dialog.buttons[1].caption, "&No");
    EXPECT_EQ(dialog.defaultButton, "Yes");
    // The font name is the same in each case; only the charset changes.
    EXPECT_EQ(dialog.fontName, "SimSun");
    EXPECT_EQ(dialog.fontCharset, c.charset);
    EXPECT_EQ(form_->WindowState(), pellor::wsNormal);
    delete converter;
  }
  const size_t shown = platform_.Dialogs().size();
  // An empty message shows no dialog and returns 0.
  EXPECT_EQ(NewConverter()->ShowConvertedMessage("", pellor::DialogKind::kError, {2}), 0);
  EXPECT_EQ(platform_.Dialogs().size(), shown);
}

}  // namespace
}  // namespace pevf
