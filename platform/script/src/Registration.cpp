/*
 * Keeps two process-wide tables, each behind its own mutex: the named lists of registration
 * functions, and the map from C++ runtime types to their class descriptions. Collecting sorts a
 * copy of the lists by order and joins what they return into one sequence, which State::Initialize
 * runs.
 */
#include "script/Registration.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

#include "script/Convert.h"

namespace script {

namespace {

struct Entry {
    std::string name;
    int order;
    ListFn list;
};

std::mutex& ListMutex() {
    static std::mutex m;
    return m;
}

std::vector<Entry>& Lists() {
    // Built on first use, so lists can be added from static initialisers in other source files,
    // with these two entries already in place.
    static std::vector<Entry> lists{
        {"EngineExportList", kEngineOrder, &EngineExportList},
        {"EngineAdsExportList", kEngineAdsOrder, &EngineAdsExportList},
    };
    return lists;
}

std::shared_mutex& DynamicMutex() {
    static std::shared_mutex m;
    return m;
}

std::unordered_map<std::type_index, const ClassInfo*>& DynamicMap() {
    static std::unordered_map<std::type_index, const ClassInfo*> map;
    return map;
}

}  // namespace

void AddRegistrationList(const std::string& name, int order, ListFn list) {
    std::lock_guard<std::mutex> lock(ListMutex());
    auto& lists = Lists();
    auto it = std::find_if(lists.begin(), lists.end(), [&](const Entry& e) { return e.name == name; });
    // A known name keeps its position and takes the new order and function, so adding a list twice
    // does not register it twice.
    if (it != lists.end())
        *it = Entry{name, order, list};
    else
        lists.push_back(Entry{name, order, list});
}

void RemoveRegistrationList(const std::string& name) {
    std::lock_guard<std::mutex> lock(ListMutex());
    auto& lists = Lists();
    lists.erase(std::remove_if(lists.begin(), lists.end(), [&](const Entry& e) { return e.name == name; }),
                lists.end());
}

std::vector<RegisterFn> CollectRegistrations() {
    std::vector<Entry> lists;
    {
        // Only the copy is made under the lock; the list functions run after it is released, so
        // they may add or remove lists without a deadlock.
        std::lock_guard<std::mutex> lock(ListMutex());
        lists = Lists();
    }
    // Lists of equal order keep their stored order: 5, 3, 5 becomes 3, 5, 5 with the first 5 still
    // ahead.
    std::stable_sort(lists.begin(), lists.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    std::vector<RegisterFn> all;
    for (const Entry& e : lists) {
        std::vector<RegisterFn> part = e.list();
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const ClassInfo* DynamicClass(const std::type_info& type) {
    std::shared_lock<std::shared_mutex> lock(DynamicMutex());
    auto it = DynamicMap().find(type);
    return it == DynamicMap().end() ? nullptr : it->second;
}

void RecordDynamicClass(const std::type_info& type, const ClassInfo* cls) {
    std::unique_lock<std::shared_mutex> lock(DynamicMutex());
    DynamicMap()[type] = cls;
}

// Ends the held shared_ptr in place, giving up its share of the object; the box's own memory is
// not freed here.
void DestroyShared(Box* b) {
    static_cast<SharedBox*>(b)->held.~shared_ptr<void>();
}

}  // namespace script
