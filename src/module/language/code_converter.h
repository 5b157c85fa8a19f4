// The form converter: every form's "KvConverter".
//
// Forms are designed with simplified-Chinese texts (code page 936). A user
// may run them with a traditional-Chinese interface (950), or with the
// simplified interface on a Big5 machine, and the database may hold texts in
// another code page than the interface. TCodeConverter reads the client
// profile once, when it is created, and then
//   * adapts its form once: texts GB → Big5 (or back), fonts to the character
//     set of the interface, lists and menus owner-drawn so that they render
//     in that character set (ConvertForm);
//   * converts single values between the interface and the database code
//     pages for the data layer and the forms (ConvertValue and its four
//     named directions);
//   * shows message dialogs in the form's caption and font
//     (ShowConvertedMessage).
//
// Conversion kinds, as the client profile derives them (pellor_ini.h):
//
//   kind  texts (ConvertValue)  font (SetFontForKind)
//   0     none                  SimSun, GB2312 (134)
//   1     Big5 → GB             SimSun, GB2312
//   2     GB → Big5             SimSun, Big5 (136)
//   3     none                  SimSun, Big5
//   4     none                  SimSun, GB2312   (a GB interface on a Big5 machine)
//
// The texts themselves go through the conversion library (translator.h),
// which the converter loads when it is created and either kind converts.
//
// What ConvertForm does to an owned component is decided by its published
// properties, by name ("Font", "Caption", "Items", "Style" ...), so that
// every control class takes part without the converter knowing it. What a
// class holds beyond its properties (list view items, tree nodes, grid
// cells) is converted by a content converter registered for the class name
// (RegisterContentConverter); the classes of the platform come registered,
// and classes built later (tab sets, select panels, navigators) register
// theirs.
#ifndef PEVF_LANGUAGE_CODE_CONVERTER_H_
#define PEVF_LANGUAGE_CODE_CONVERTER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "module/language/translator.h"
#include "platform/classes/component.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/variant.h"
#include "platform/ui/platform.h"

namespace pellor {
class TCustomForm;
class TFont;
}  // namespace pellor

namespace pevf {

// Which profile the converter reads; it always reads the client profile, as
// it reads before a stored value could be set, and keeps the property only
// because form templates carry it.
enum TDesignType : uint8_t { dtClient, dtServer };
inline constexpr std::string_view kDesignTypeNames[] = {"dtClient", "dtServer"};
inline constexpr pellor::TEnumInfo kDesignTypeInfo{"TDesignType", kDesignTypeNames};

// Separates a component name from the names of the properties it keeps in an
// ExceptionList entry.
inline constexpr char kExceptionSeparator = '\x03';

class TCodeConverter;

// What a content converter is handed: the converter, the text conversion in
// force (kConvertBig5ToGB or kConvertGBToBig5) and ConvertForm's contents
// flag, which asks for the large contents too (tree nodes, grid cells).
struct TContentConversion {
  const TCodeConverter& converter;
  int kind;
  bool contents;

  std::string Text(std::string_view text) const;
  // Every line of the list.
  void Lines(pellor::TStringList& lines) const;
  // The interface's font (SetFontForKind with UIConvertKind).
  void Font(pellor::TFont& font) const;
};

using TContentConverter = std::function<void(pellor::TComponent& component, const TContentConversion& conversion)>;

// Registers the content converter of a class and the classes derived from it
// that have none of their own (the nearest registered class of a
// component's class chain wins). A second registration for a name replaces
// the first. Any thread may register, but forms are converted on the
// interface thread, so register at start-up.
void RegisterContentConverter(std::string_view className, TContentConverter converter);

// The caption of a standard dialog button by its internal name ("NoToAll" →
// "N&o to All"); the name itself when it is no button.
std::string StandardButtonCaption(std::string_view buttonName);

class TCodeConverter : public pellor::TComponent {
  PELLOR_CLASS(TCodeConverter);

 public:
  // Reads the code pages and conversion kinds from the client profile and,
  // when either kind converts text, loads the conversion library. A
  // library that cannot be loaded raises ETranslatorError, which stops the
  // creation of the converter and so of its form.
  explicit TCodeConverter(pellor::TComponent* owner);
  ~TCodeConverter() override;

  const std::string& SystemCodePage() const { return systemCodePage_; }
  const std::string& UICodePage() const { return uiCodePage_; }
  const std::string& DBCodePage() const { return dbCodePage_; }
  uint8_t UIConvertKind() const { return uiConvertKind_; }
  uint8_t DBConvertKind() const { return dbConvertKind_; }
  TDesignType DesignType() const { return designType_; }
  void SetDesignType(TDesignType designType) { designType_ = designType; }
  // nullptr when neither kind converts text.
  const TTranslator* Translator() const { return translator_.get(); }
  // Entries "name" or "name" kExceptionSeparator "Property" ..., as the last
  // ConvertFormExcept left them.
  const pellor::TStringList& ExceptionList() const { return exceptionList_; }

  // Kinds 1 and 2 convert every text of the value: a text scalar, the texts
  // of a one-dimensional array (and of the arrays in it, however deep), every
  // element of a two-dimensional array. Wide texts stay wide: they are read
  // in the source code page and written back from the target one. Numbers,
  // dates, booleans, objects, empty and null come back as they are, and so
  // does every value for the other kinds or without a library.
  pellor::Variant ConvertValue(int kind, const pellor::Variant& value) const;
  // A text through the library; unchanged for kinds other than 1 and 2 or
  // without a library.
  std::string ConvertText(int kind, std::string_view text) const;

  // Designed (GB) texts for the interface, and database texts for it.
  pellor::Variant UIConvert(const pellor::Variant& value) const { return ConvertValue(uiConvertKind_, value); }
  pellor::Variant DBToUI(const pellor::Variant& value) const { return ConvertValue(dbConvertKind_, value); }
  // The way back: the interface's texts as designed, and for the database.
  // Both give the value back unconverted when the conversion fails, since a
  // text on its way to be stored is better stored as typed than lost.
  pellor::Variant UIRevert(const pellor::Variant& value) const;
  pellor::Variant UIToDB(const pellor::Variant& value) const;

  // Adapts `form` to the interface code page:
  //  1. on a Big5 machine the caption becomes Big5 (the title bar draws in
  //     the machine's code page); the form's Hint is converted;
  //  2. the screen's icon, hint and menu fonts take the interface's font and
  //     hints are switched off and on so that the hint window follows;
  //  3. each owned component in turn gets its published Font and TitleFont
  //     set by SetFontForKind; its Caption, Hint, ButtonHint and Text, its Items and Lines and its
  //     status Panels converted (a combo box keeps its selected item); its
  //     class's contents converted by the content converter (kinds 1 and 2;
  //     large contents only with `convertContents`); a combo box or list box
  //     with a drop-down or standard Style made owner-drawn, with kinds 1 and
  //     2 every plain combo box except a simple one owner-drawn fixed with an
  //     item selected, and every menu owner-drawn.
  // With `useExceptionList`, a component named in ExceptionList loses its
  // ParentFont and has only the properties of step 3 converted that its
  // entry does not name, and none at all when the entry names none; its
  // contents, the plain combo box rule and the menu rule pass it by.
  // With UIConvertKind 0 (the interface as designed) nothing happens.
  void ConvertForm(pellor::TCustomForm& form, bool useExceptionList, bool convertContents);
  // Fills ExceptionList from a one-dimensional array whose elements are
  // component names or arrays of a name and the properties to keep, then
  // runs ConvertForm with the list.
  void ConvertFormExcept(pellor::TCustomForm& form, const pellor::Variant& entries, bool convertContents);

  // The font of a conversion kind (see the table above).
  static void SetFontForKind(int kind, pellor::TFont& font);

  // Shows a standard message dialog: `text` (with six blanks after it when
  // the interface or the machine is GB, which keeps its end clear of the
  // dialog's edge), the buttons (indices of pellor::kDialogButtonNames, shown
  // in that order; the default is OK, else Yes, else Retry), the owner
  // form's caption, restored first when minimised, and the interface's
  // font. Returns the modal result; an empty text shows nothing and
  // answers 0.
  int ShowConvertedMessage(const std::string& text, pellor::DialogKind kind, const std::vector<int>& buttons);

 private:
  static void DefineProperties(pellor::PropertyBuilder<TCodeConverter>& p);

  // Step 3 for one component; `kept` names the properties an exception
  // entry keeps (upper case), or is null for a component without an entry.
  void ConvertComponent(pellor::TComponent& component, const std::vector<std::string>* kept,
                        bool convertContents) const;
  void ConvertProperties(pellor::TComponent& component, const std::vector<std::string>& kept) const;
  void ConvertStyle(pellor::TComponent& component) const;
  void OwnerDrawPlainComboBox(pellor::TComponent& component) const;
  void ConvertContents(pellor::TComponent& component, bool convertContents) const;
  // The exception entry for a component name, or nullptr.
  const std::string* ExceptionEntry(std::string_view componentName) const;
  pellor::Variant RevertValue(int kind, const pellor::Variant& value) const;

  std::shared_ptr<const TTranslator> translator_;
  std::string systemCodePage_ = "936";
  std::string uiCodePage_ = "936";
  std::string dbCodePage_ = "936";
  uint8_t uiConvertKind_ = 0;
  uint8_t dbConvertKind_ = 0;
  TDesignType designType_ = dtClient;
  pellor::TStringList exceptionList_;
};

}  // namespace pevf

#endif  // PEVF_LANGUAGE_CODE_CONVERTER_H_
