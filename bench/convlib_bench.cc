// The GB/Big5 conversion library against the runtime's own code-page
// conversion (glibc iconv, 936 -> UTF-16 -> 950 and back) on the same 10 MB
// text, both directions. The library must be at least as fast: it stands in
// the path of every text a Big5 form shows. The runtime only changes the
// encoding and leaves simplified characters simplified; it is the yardstick
// for speed, not for what comes out.
//
//   cmake --build build --target convlib_bench Dodezadavo && build/bin/convlib_bench
//
// Both sides return a fresh std::string per call, as the form converter will
// take them.
#include <dlfcn.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/rtl/codepage.h"
#include "suite/convlib/dodezadavo.h"

namespace {

constexpr size_t kTextBytes = 10 * 1024 * 1024;

// Simplified Chinese as a grid or a message would hold it: mostly characters
// of GB2312's first level, a fifth ASCII words, digits and punctuation,
// drawn by a fixed generator so that every run converts the same text.
const std::string& GbText() {
  static const std::string text = [] {
    std::string gb;
    gb.reserve(kTextBytes + 16);
    std::uint32_t state = 12345;
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return state >> 8;
    };
    while (gb.size() < kTextBytes) {
      std::uint32_t r = next();
      if (r % 5 == 0) {
        static const char* const kWords[] = {"MF001 ", "A07", ", ", "100.50", " HRSMF\r\n"};
        gb += kWords[r / 5 % 5];
      } else if (r % 17 == 1) {
        gb += "\xA3\xAC";  // full-width comma
      } else {
        // 0xB0A1 .. 0xD7F9: the first level, sorted by reading.
        gb += static_cast<char>(0xB0 + r / 7 % 40);
        gb += static_cast<char>(0xA1 + r / 311 % 94);
      }
    }
    return gb;
  }();
  return text;
}

const std::string& Big5Text() {
  static const std::string text = pellor::ConvertCodePage(GbText(), 936, 950);
  return text;
}

// The Big5 text written in 936: traditional characters only, each of which
// Big5 holds, so iconv never stops at a character it cannot write (on the
// simplified text it stops at about every second one, and slows down).
const std::string& TraditionalGbText() {
  static const std::string text = pellor::ConvertCodePage(Big5Text(), 950, 936);
  return text;
}

struct Library {
  DodezadavoConvertProc gbToBig5 = nullptr;
  DodezadavoConvertProc big5ToGb = nullptr;
};

const Library& Dodezadavo() {
  static const Library library = [] {
    void* handle = dlopen(PELLOR_CONVLIB_FILE, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::fprintf(stderr, "convlib_bench: %s\n", dlerror());
      std::exit(1);
    }
    Library l;
    l.gbToBig5 = reinterpret_cast<DodezadavoConvertProc>(dlsym(handle, "GBtoBIG5"));
    l.big5ToGb = reinterpret_cast<DodezadavoConvertProc>(dlsym(handle, "BIG5toGB"));
    if (l.gbToBig5 == nullptr || l.big5ToGb == nullptr) {
      std::fprintf(stderr, "convlib_bench: the library lacks an entry point\n");
      std::exit(1);
    }
    return l;
  }();
  return library;
}

std::string Convert(DodezadavoConvertProc convert, const std::string& text) {
  std::string out(2 * text.size(), '\0');
  out.resize(convert(text.data(), text.size(), out.data(), out.size()));
  return out;
}

// The three texts, each converted towards the other code page.
enum class Source { kGb, kTraditionalGb, kBig5 };

const std::string& TextOf(Source source) {
  switch (source) {
    case Source::kGb:
      return GbText();
    case Source::kTraditionalGb:
      return TraditionalGbText();
    case Source::kBig5:
      break;
  }
  return Big5Text();
}

void BM_Dodezadavo(benchmark::State& state, Source source) {
  const std::string& text = TextOf(source);
  DodezadavoConvertProc convert =
      source == Source::kBig5 ? Dodezadavo().big5ToGb : Dodezadavo().gbToBig5;
  for (auto _ : state) benchmark::DoNotOptimize(Convert(convert, text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Iconv(benchmark::State& state, Source source) {
  const std::string& text = TextOf(source);
  int from = source == Source::kBig5 ? 950 : 936;
  int to = source == Source::kBig5 ? 936 : 950;
  for (auto _ : state) benchmark::DoNotOptimize(pellor::ConvertCodePage(text, from, to));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(BM_Dodezadavo, GbToBig5, Source::kGb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Iconv, 936To950, Source::kGb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Dodezadavo, GbToBig5_Traditional, Source::kTraditionalGb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Iconv, 936To950_Traditional, Source::kTraditionalGb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Dodezadavo, Big5ToGb, Source::kBig5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Iconv, 950To936, Source::kBig5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
