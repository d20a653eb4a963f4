#pragma once
// One value "of any type": event arguments, log arguments, script values. Its text form is the
// runtime's default one, so that "{0}" formatting and debug dumps read the same everywhere.
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace common {

using Bytes = std::vector<std::uint8_t>;

// An object carried by reference inside a Value: engine handles, script values, records.
class Boxed {
  public:
    virtual ~Boxed() = default;
    // The object's text form, as "{0}" shows it.
    virtual std::string ToString() const = 0;
    // The object's type name (for records the qualified class name, e.g. "Ostrel.JsonMsg.OstrelReq").
    virtual std::string TypeName() const = 0;
};

class Value {
  public:
    using Storage = std::variant<std::monostate, bool, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                                 std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double,
                                 std::string, std::shared_ptr<const Bytes>, std::shared_ptr<const Boxed>>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : storage_(v) {}
    // Every integer type lands on the fixed-width alternative of its size and signedness; a char is
    // a one-character text, as the runtime shows a character.
    template <std::integral I>
    requires(!std::same_as<I, bool>) Value(I v) : storage_(FromIntegral(v)) {}
    Value(float v) : storage_(v) {}
    Value(double v) : storage_(v) {}
    Value(std::string v) : storage_(std::move(v)) {}
    Value(std::string_view v) : storage_(std::string(v)) {}
    Value(const char* v) : storage_(v == nullptr ? Storage{} : Storage{std::string(v)}) {}
    Value(Bytes bytes) : storage_(std::make_shared<const Bytes>(std::move(bytes))) {}
    Value(std::shared_ptr<const Bytes> bytes) {
        if (bytes) storage_ = std::move(bytes);
    }
    template <class T>
    requires std::derived_from<T, Boxed> Value(std::shared_ptr<T> object) {
        if (object) storage_ = std::shared_ptr<const Boxed>(std::move(object));
    }
    // Captures an object's type name and text form now, for objects that are not shared-owned.
    static Value Snapshot(const Boxed& object);

    bool IsNil() const { return std::holds_alternative<std::monostate>(storage_); }
    template <class T>
    bool Is() const {
        return std::holds_alternative<T>(storage_);
    }
    template <class T>
    const T* TryGet() const {
        return std::get_if<T>(&storage_);
    }
    const Storage& storage() const { return storage_; }

    // The runtime's text form: "True"/"False", "" for nil, integers in decimal, float and double in
    // their shortest round-trip text ("0.7", "1", "1E-05"), texts as they are, a byte array as
    // "System.Byte[]", a boxed object by its own text form.
    std::string ToString() const;
    void AppendTo(std::string& out) const;

    friend bool operator==(const Value&, const Value&) = default;

  private:
    template <std::integral I>
    using SizedInt = std::conditional_t<
        sizeof(I) == 1, std::int8_t,
        std::conditional_t<sizeof(I) == 2, std::int16_t,
                           std::conditional_t<sizeof(I) == 4, std::int32_t, std::int64_t>>>;
    // The fixed-width alternative of an integer type's size and signedness.
    template <std::integral I>
    using FixedWidth =
        std::conditional_t<std::is_signed_v<I>, SizedInt<I>, std::make_unsigned_t<SizedInt<I>>>;

    template <std::integral I>
    static Storage FromIntegral(I v) {
        if constexpr (std::same_as<I, char>)
            return Storage{std::string(1, v)};
        else
            return Storage{static_cast<FixedWidth<I>>(v)};
    }

    Storage storage_;
};

// The runtime's shortest round-trip text of a floating-point number ("1", "0.7", "1E-05", "1E+15",
// "NaN", "Infinity").
void AppendNumber(std::string& out, double v);
void AppendNumber(std::string& out, float v);

}  // namespace common
