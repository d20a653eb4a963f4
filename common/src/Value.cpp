/*
 * Writes the text form of a Value and takes snapshots of boxed objects. AppendTo chooses by the
 * type held and sends floating-point numbers through AppendNumber to AppendFloating, which lays
 * out both float and double. ToString returns a held string directly and otherwise collects what
 * AppendTo writes.
 */
#include "common/Value.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace common {
namespace {

// Owns copies of both texts, so it needs nothing from the object it was made from.
class BoxedSnapshot final : public Boxed {
  public:
    BoxedSnapshot(std::string typeName, std::string text)
        : typeName_(std::move(typeName)), text_(std::move(text)) {}
    std::string ToString() const override { return text_; }
    std::string TypeName() const override { return typeName_; }

  private:
    std::string typeName_;
    std::string text_;
};

// Lays out shortest round-trip digits the way the runtime's general format does: fixed notation
// unless the decimal exponent falls below -5 or beyond the type's default precision (15 digits for
// double, 7 for float, or the digit count when that is larger).
template <class F>
void AppendFloating(std::string& out, F v, int defaultPrecision) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Infinity" : "Infinity";
        return;
    }
    // signbit also sees the sign of negative zero, which v < 0 misses, so -0.0 prints "-0". The
    // digits below come from the absolute value.
    if (std::signbit(v)) out += '-';
    if (v == 0) {
        out += '0';
        return;
    }
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same F. This
    // must run on F itself: a float 0.7 widened to double would need many more digits.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    // buf holds d[.ddd]e(+|-)XX
    char* e = static_cast<char*>(std::memchr(buf, 'e', static_cast<std::size_t>(res.ptr - buf)));
    char digits[40];
    int n = 0;
    for (char* p = buf; p < e; ++p) {
        if (*p != '.') digits[n++] = *p;
    }
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a '+' is stepped over.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
    const int scale = exponent + 1;  // value = 0.digits * 10^scale
    // 16777216.0f has 8 digits, so the limit rises from 7 to 8 and it stays in fixed notation;
    // 1e7f has one digit and scale 8, so it becomes "1E+07".
    const int maxDigits = n > defaultPrecision ? n : defaultPrecision;
    // 0.0001 has scale -3 and stays fixed; 1e-5 has scale -4 and becomes "1E-05".
    if (scale > maxDigits || scale < -3) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(n - 1));
        }
        out += 'E';
        int x = scale - 1;
        out += x < 0 ? '-' : '+';
        if (x < 0) x = -x;
        // The exponent has at least two digits.
        if (x < 10) out += '0';
        char xb[8];
        auto xr = std::to_chars(xb, xb + sizeof xb, x);
        out.append(xb, xr.ptr);
    } else if (scale <= 0) {
        // 0.00012345 has scale -3: "0.", three zeros, then the digits.
        out += "0.";
        out.append(static_cast<std::size_t>(-scale), '0');
        out.append(digits, static_cast<std::size_t>(n));
    } else if (scale >= n) {
        // 1e14 has one digit and scale 15, so 14 zeros follow it.
        out.append(digits, static_cast<std::size_t>(n));
        out.append(static_cast<std::size_t>(scale - n), '0');
    } else {
        out.append(digits, static_cast<std::size_t>(scale));
        out += '.';
        out.append(digits + scale, static_cast<std::size_t>(n - scale));
    }
}

template <class I>
void AppendInteger(std::string& out, I v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

}  // namespace

void AppendNumber(std::string& out, double v) {
    AppendFloating(out, v, 15);
}
void AppendNumber(std::string& out, float v) {
    AppendFloating(out, v, 7);
}

Value Value::Snapshot(const Boxed& object) {
    return Value(std::make_shared<const BoxedSnapshot>(object.TypeName(), object.ToString()));
}

void Value::AppendTo(std::string& out) const {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // An empty value writes nothing. bool must be tested before the integral branch, which
            // would otherwise take it and print a number.
            if constexpr (std::is_same_v<T, std::monostate>) {
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "True" : "False";
            } else if constexpr (std::is_integral_v<T>) {
                AppendInteger(out, v);
            } else if constexpr (std::is_floating_point_v<T>) {
                AppendNumber(out, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += v;
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const Bytes>>) {
                out += "System.Byte[]";
            } else {
                out += v->ToString();
            }
        },
        storage_);
}

std::string Value::ToString() const {
    if (const auto* s = std::get_if<std::string>(&storage_)) return *s;
    std::string out;
    AppendTo(out);
    return out;
}

}  // namespace common
