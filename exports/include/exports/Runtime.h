/*
 * Wraps two standard containers for scripts: a vector of 32-bit integers that can be changed in
 * place, and a UTF-16 string that no method changes. Text crosses the script boundary as UTF-8, is
 * held as UTF-16 so that positions count code units, and goes back to UTF-8 in results. The
 * Describe templates decide which members scripts see; the rest is for C++ callers.
 */
#pragma once
// The runtime library's list of 32-bit integers and its text type, as scripts use them. Indices
// are 0-based, as in the runtime; a text's length and indices count UTF-16 code units.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Value.h"

namespace exports {

// UTF-8 to UTF-16 and back; ill-formed input becomes U+FFFD.
std::u16string ToUtf16(const std::string& s);
// A surrogate without its partner is ill-formed too, so half of a pair that was cut apart comes
// out as U+FFFD.
std::string ToUtf8(std::u16string_view s);

class ListInt {
  public:
    static constexpr const char* kScriptName = "ListInt";

    ListInt() = default;
    // For C++ callers only: Describe registers just the empty constructor, so scripts start with
    // an empty list and fill it.
    explicit ListInt(std::vector<std::int32_t> items) : items_(std::move(items)) {}

    int Count() const { return static_cast<int>(items_.size()); }
    void Add(std::int32_t v) { items_.push_back(v); }
    void AddRange(const std::vector<std::int32_t>& values) {
        // Appends at the end and keeps the order: [1, 2] with [2, 3] added becomes [1, 2, 2, 3],
        // duplicates included.
        items_.insert(items_.end(), values.begin(), values.end());
    }
    // Throws common::ArgumentOutOfRangeException outside 0..Count (Insert) or 0..Count-1.
    void Insert(int index, std::int32_t v);
    std::int32_t get_Item(int index) const;
    void set_Item(int index, std::int32_t v);
    void RemoveAt(int index);
    bool Remove(std::int32_t v);
    bool Contains(std::int32_t v) const;
    int IndexOf(std::int32_t v) const;
    void Clear() { items_.clear(); }
    void Sort();
    void Reverse();
    // Returns a copy, so later changes to the list do not reach the array, nor the other way
    // round.
    std::vector<std::int32_t> ToArray() const { return items_; }

    template <class D>
    static void Describe(D& d) {
        using T = ListInt;
        d.template method<&T::Add>("Add");
        d.template method<&T::AddRange>("AddRange");
        d.template method<&T::Insert>("Insert");
        d.template method<&T::get_Item>("get_Item");
        d.template method<&T::set_Item>("set_Item");
        d.template method<&T::RemoveAt>("RemoveAt");
        d.template method<&T::Remove>("Remove");
        d.template method<&T::Contains>("Contains");
        d.template method<&T::IndexOf>("IndexOf");
        d.template method<&T::Clear>("Clear");
        d.template method<&T::Sort>("Sort");
        d.template method<&T::Reverse>("Reverse");
        d.template method<&T::ToArray>("ToArray");
        d.template property<&T::Count>("Count");
        d.template constructor<>();
    }

  private:
    void Check(int index, std::size_t limit) const;
    std::vector<std::int32_t> items_;
};

class String {
  public:
    static constexpr const char* kScriptName = "String";

    String() = default;
    explicit String(const std::string& utf8);

    // UTF-8 in and out; ill-formed UTF-8 becomes U+FFFD.
    std::string ToString() const;
    // Neither bytes nor characters: "é" as U+00E9 is two UTF-8 bytes but length 1, while U+1F600
    // is four bytes and length 2, a surrogate pair.
    int Length() const { return static_cast<int>(units_.size()); }
    // Throws common::ArgumentOutOfRangeException for a range outside the text.
    std::string Substring(int start, std::optional<int> length) const;
    int IndexOf(const std::string& value) const;
    // A match at the very start has index 0, so the test must be >= 0 and not > 0.
    bool Contains(const std::string& value) const { return IndexOf(value) >= 0; }
    bool StartsWith(const std::string& value) const;
    bool EndsWith(const std::string& value) const;
    std::string ToUpper() const;
    std::string ToLower() const;
    std::string Trim() const;
    std::string Replace(const std::string& from, const std::string& to) const;
    std::vector<std::string> Split(const std::string& separator) const;
    // Compares UTF-8 bytes exactly, with no case folding or normalization. Ill-formed input was
    // already replaced on the way in, so a text built from the single byte 0xFF holds U+FFFD and
    // does not equal that byte.
    bool Equals(const std::string& other) const { return ToString() == other; }

    // An absent value and "" both count; a single space does not.
    static bool IsNullOrEmpty(const std::optional<std::string>& s) { return !s || s->empty(); }
    static bool IsNullOrWhiteSpace(const std::optional<std::string>& s);
    // Composite format: "{0}", "{1,-5}", "{0:X2}".
    static std::string Format(const std::string& format, const common::Value& a);
    // The two- and three-value forms have their own C++ names, so each can be named as a template
    // argument without a cast to pick an overload.
    static std::string Format2(const std::string& format, const common::Value& a, const common::Value& b);
    static std::string Format3(const std::string& format, const common::Value& a, const common::Value& b,
                               const common::Value& c);
    static std::string Join(const std::string& separator, const std::vector<std::string>& parts);
    // Joins the UTF-8 bytes directly without going through UTF-16, so ill-formed bytes are kept as
    // they are.
    static std::string Concat(const std::string& a, const std::string& b) { return a + b; }
    // The text's length in UTF-16 code units.
    static int LengthOf(const std::string& s) { return String(s).Length(); }

    template <class D>
    static void Describe(D& d) {
        using T = String;
        d.template method<&T::ToString>("ToString");
        d.template method<&T::Substring>("Substring");
        d.template method<&T::IndexOf>("IndexOf");
        d.template method<&T::Contains>("Contains");
        d.template method<&T::StartsWith>("StartsWith");
        d.template method<&T::EndsWith>("EndsWith");
        d.template method<&T::ToUpper>("ToUpper");
        d.template method<&T::ToLower>("ToLower");
        d.template method<&T::Trim>("Trim");
        d.template method<&T::Replace>("Replace");
        d.template method<&T::Split>("Split");
        d.template method<&T::Equals>("Equals");
        d.template property<&T::Length>("Length");
        d.template staticMethod<&T::IsNullOrEmpty>("IsNullOrEmpty");
        d.template staticMethod<&T::IsNullOrWhiteSpace>("IsNullOrWhiteSpace");
        // Registers all three functions under one script name, for one, two or three values.
        d.template staticMethod<&T::Format, &T::Format2, &T::Format3>("Format");
        d.template staticMethod<&T::Join>("Join");
        d.template staticMethod<&T::Concat>("Concat");
        d.template staticMethod<&T::LengthOf>("LengthOf");
        d.template constructor<std::string>();
    }

  private:
    // Takes units that are already UTF-16 and moves them in, with no conversion. Private, so
    // outside code can build a text only from UTF-8 or empty.
    explicit String(std::u16string units) : units_(std::move(units)) {}
    std::u16string units_;
};

}  // namespace exports
