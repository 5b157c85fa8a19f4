/*
 * Each call prefers the shared conversion library and otherwise converts through the runtime's GB
 * and Big5 code pages.
 */
#include "module/language/gb_big5.h"

#include "module/language/translator.h"
#include "platform/rtl/codepage.h"

namespace pevf {

std::string GBToBig5Text(std::string_view text) {
  // The settings store is read on every call, so a library it names later is used from then on.
  if (std::shared_ptr<const TTranslator> translator = SharedTranslator()) return translator->GBToBig5(text);
  return pellor::ConvertCodePage(text, pellor::kCodePageGB, pellor::kCodePageBig5);
}

std::string Big5ToGBText(std::string_view text) {
  if (std::shared_ptr<const TTranslator> translator = SharedTranslator()) return translator->Big5ToGB(text);
  return pellor::ConvertCodePage(text, pellor::kCodePageBig5, pellor::kCodePageGB);
}

}  // namespace pevf
