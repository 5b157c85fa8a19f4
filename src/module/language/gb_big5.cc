#include "module/language/gb_big5.h"

#include "platform/rtl/codepage.h"

namespace pevf {

std::string GBToBig5Text(std::string_view text) {
  return pellor::ConvertCodePage(text, pellor::kCodePageGB, pellor::kCodePageBig5);
}

std::string Big5ToGBText(std::string_view text) {
  return pellor::ConvertCodePage(text, pellor::kCodePageBig5, pellor::kCodePageGB);
}

}  // namespace pevf
