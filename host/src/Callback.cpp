/*
 * Keeps an ordered list of shared members behind one callable value. Combine and Remove build new
 * lists and leave their operands untouched, while equality and Remove both rely on the members'
 * SameAs. An empty list is a valid value whose Invoke does nothing.
 */
#include "host/Callback.h"

#include <algorithm>

namespace Kaltrin {

namespace {

class NativeMember final : public Delegate::Member {
  public:
    explicit NativeMember(Callback::Fn fn) : fn_(std::move(fn)) {}
    void Invoke(const common::Value& arg) const override { fn_(arg); }

  private:
    Callback::Fn fn_;
};

}  // namespace

bool operator==(const Delegate& a, const Delegate& b) {
    if (a.members_.size() != b.members_.size()) return false;
    for (std::size_t i = 0; i < a.members_.size(); ++i) {
        if (!a.members_[i]->SameAs(*b.members_[i])) return false;
    }
    // Type names are compared only for non-empty lists, so two empty delegates are equal whatever
    // their type names.
    return a.IsNone() || a.typeName_ == b.typeName_;
}

Callback::Callback(Fn fn) : Callback() {
    if (fn) members_.push_back(std::make_shared<NativeMember>(std::move(fn)));
}

Callback::Callback(MemberPtr member) : Callback() {
    if (member) members_.push_back(std::move(member));
}

void Callback::Invoke(const common::Value& arg) const {
    for (const MemberPtr& m : members_) m->Invoke(arg);
}

Callback Callback::Combine(const Callback& a, const Callback& b) {
    std::vector<MemberPtr> all = a.members_;
    all.insert(all.end(), b.members_.begin(), b.members_.end());
    return Callback(std::move(all));
}

Callback Callback::Remove(const Callback& source, const Callback& value) {
    const auto& src = source.members_;
    const auto& sub = value.members_;
    if (sub.empty() || sub.size() > src.size()) return source;
    // Tries the last possible position first, so the last matching run is removed. With source A B
    // A B and value A B, start goes from 2 down to 0; the match at 2 leaves A B.
    for (std::size_t start = src.size() - sub.size() + 1; start-- > 0;) {
        bool match = true;
        for (std::size_t j = 0; j < sub.size() && match; ++j) match = src[start + j]->SameAs(*sub[j]);
        if (!match) continue;
        std::vector<MemberPtr> rest(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(start));
        rest.insert(rest.end(), src.begin() + static_cast<std::ptrdiff_t>(start + sub.size()), src.end());
        return Callback(std::move(rest));
    }
    return source;
}

}  // namespace Kaltrin
