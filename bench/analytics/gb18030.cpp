// GB18030 conversions of the tracking client against its peers, both directions: glibc's iconv
// and ICU's converters, each held open across calls, doing the same conversion into a buffer
// made once. Each pair runs interleaved (support/Interleave.h) and reports the ratio of our time
// to the peer's.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analytics/TextUtils.h"
#include "support/Baseline.h"
#include "support/Interleave.h"

namespace {

enum class Kind { Ascii, Chinese, WithEmoji };

// bytes counts UTF-8 bytes, not characters. Only whole units are repeated, so no character is cut:
// 32 bytes of Chinese are two 12-byte units and eight padding letters, while 480 bytes are exactly
// 40 units.
std::string MakeText(Kind kind, std::size_t bytes) {
    // "中文测试": two-byte GB18030 characters; with an emoji after every four, a four-byte one too
    const std::string unit = kind == Kind::Ascii ? "abcdefghijkl"
                             : kind == Kind::Chinese
                                 ? "\xe4\xb8\xad\xe6\x96\x87\xe6\xb5\x8b\xe8\xaf\x95"
                                 : "\xe4\xb8\xad\xe6\x96\x87\xe6\xb5\x8b\xe8\xaf\x95\xf0\x9f\x98\x80";
    std::string text;
    while (text.size() + unit.size() <= bytes) text += unit;
    while (text.size() < bytes) text += 'a';  // pad with ASCII to the exact size
    return text;
}

struct Case {
    const char* name;
    Kind kind;
    std::size_t bytes;
};
constexpr Case kCases[] = {{"ascii_32", Kind::Ascii, 32},
                           {"chinese_32", Kind::Chinese, 32},
                           {"chinese_480", Kind::Chinese, 480},
                           {"chinese_64K", Kind::Chinese, 64 * 1024},
                           {"with_emoji_480", Kind::WithEmoji, 480}};

// Keeps the bytes converted per batch just above 64 KiB for small texts: 32 bytes give 2049 and
// 480 give 137. The added one gives 2 for 64 KiB and keeps larger sizes from reaching zero. bytes
// must not be zero.
std::size_t BatchFor(std::size_t bytes) {
    return 64 * 1024 / bytes + 1;
}

class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd_); }
    // out must already have its full size, since the conversion stops when it is full. The result
    // is the number of bytes written.
    std::size_t Convert(const std::string_view in, std::vector<char>& out) {
        // iconv takes a non-const input pointer but does not write to the input.
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        // Puts the descriptor, held open across calls, back in its initial state, so that nothing
        // left by an earlier call affects this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        return out.size() - dstLeft;
    }

  private:
    iconv_t cd_;
};

class Icu {
  public:
    Icu(const char* to, const char* from) {
        UErrorCode err = U_ZERO_ERROR;
        to_ = ucnv_open(to, &err);
        from_ = ucnv_open(from, &err);
    }
    ~Icu() {
        ucnv_close(to_);
        ucnv_close(from_);
    }
    std::size_t Convert(const std::string_view in, std::vector<char>& out) {
        UErrorCode err = U_ZERO_ERROR;
        char* dst = out.data();
        const char* src = in.data();
        // ICU converts through UTF-16. With null pivot arguments it uses a buffer of its own,
        // which requires the flush; the two true arguments reset both converters first and flush
        // at the end, making each call a complete conversion.
        ucnv_convertEx(to_, from_, &dst, out.data() + out.size(), &src, in.data() + in.size(), nullptr,
                       nullptr, nullptr, nullptr, true, true, &err);
        return static_cast<std::size_t>(dst - out.data());
    }

  private:
    UConverter* to_ = nullptr;
    UConverter* from_ = nullptr;
};

template <class Peer>
void BM_Encode(benchmark::State& state, Case c, const char* peerName) {
    const std::string text = MakeText(c.kind, c.bytes);
    Peer peer("GB18030", "UTF-8");
    std::vector<char> out(text.size() * 4 + 16);
    std::int32_t len = 0;
    benchsupport::Interleave(
        state, BatchFor(c.bytes),
        [&] {
            // Our time includes making the returned result, while the peer writes into the same
            // out each time. DoNotOptimize keeps the compiler from discarding either conversion.
            auto bytes = Ostrel::Utils::Utf8StringToGBKBytes(text, 0x7FFFFFFF, len);
            benchmark::DoNotOptimize(bytes.data());
        },
        [&] { benchmark::DoNotOptimize(peer.Convert(text, out)); });
    benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Peer, peerName, 0.5);
}

// The input comes from our own encoder, once and outside the measured calls, so both sides decode
// the same bytes. The case's size is that of the UTF-8 text: chinese_480 holds 160 characters,
// which are 320 bytes here.
template <class Peer>
void BM_Decode(benchmark::State& state, Case c, const char* peerName) {
    std::int32_t len = 0;
    const std::vector<std::uint8_t> gb =
        Ostrel::Utils::Utf8StringToGBKBytes(MakeText(c.kind, c.bytes), 0x7FFFFFFF, len);
    const std::string_view gbText(reinterpret_cast<const char*>(gb.data()), gb.size());
    Peer peer("UTF-8", "GB18030");
    std::vector<char> out(gb.size() * 4 + 16);
    benchsupport::Interleave(
        state, BatchFor(c.bytes),
        [&] {
            auto text = Ostrel::Utils::GBKBytesToUtf8String(gb);
            benchmark::DoNotOptimize(text.data());
        },
        [&] { benchmark::DoNotOptimize(peer.Convert(gbText, out)); });
    benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Peer, peerName, 0.5);
}

// Registers four benchmarks for each case, named like "decode_vs_icu/chinese_480". The returned
// value carries nothing; it only lets a variable's initializer make the call.
int Register() {
    for (const Case& c : kCases) {
        const std::string n = c.name;
        benchmark::RegisterBenchmark(("encode_vs_iconv/" + n).c_str(), BM_Encode<Iconv>, c, "iconv");
        benchmark::RegisterBenchmark(("encode_vs_icu/" + n).c_str(), BM_Encode<Icu>, c, "icu held open");
        benchmark::RegisterBenchmark(("decode_vs_iconv/" + n).c_str(), BM_Decode<Iconv>, c, "iconv");
        benchmark::RegisterBenchmark(("decode_vs_icu/" + n).c_str(), BM_Decode<Icu>, c, "icu held open");
    }
    return 0;
}
// Initialized before main runs, so the benchmarks are registered by the time the library looks for
// them.
const int registered = Register();

}  // namespace

BENCHMARK_MAIN();
