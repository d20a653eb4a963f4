// The hub's collections and its exception as script objects. The views hold nothing: every access
// goes to the hub's own table and name list, so a script's change in place is the hub's change.
#include <lua.hpp>

#include <algorithm>
#include <new>
#include <string>

#include "host/Messenger.h"
#include "script/Bind.h"

namespace Kaltrin::detail {

namespace {

constexpr const char* kEventTableMeta = "Kaltrin.Messenger.eventTable";
constexpr const char* kPermanentMeta = "Kaltrin.Messenger.permanentMessages";
constexpr const char* kExceptionMeta = "Kaltrin.Exception";

// Compares metatables by identity. lua_getmetatable pushes nothing when there is none, so the
// early return leaves the stack level; a name not yet registered yields nil and does not match.
bool HasMeta(lua_State* L, int idx, const char* meta) {
    if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return false;
    luaL_getmetatable(L, meta);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

template <class Body>
int Guard(lua_State* L, Body&& body) {
    return script::detail::Guarded(L, 1, std::forward<Body>(body));
}

// Throws, so it has to run inside a Guard body. A method called with a dot, as in view.Clear(),
// has no first argument and fails here.
void CheckSelf(lua_State* L, const char* meta) {
    if (!HasMeta(L, 1, meta)) throw common::InvalidCastException();
}

std::string Name(lua_State* L, int idx) {
    return script::Convert<std::string>::Get(L, idx);
}

// ---- the event table ----

void PushEntry(lua_State* L, const std::string& name) {
    // Three answers: nil for an unknown event, false for a known one without listeners, otherwise
    // its delegate.
    const Delegate* d = Messenger::eventTable().Find(name);
    if (d == nullptr)
        lua_pushnil(L);
    else if (d->IsNone())
        lua_pushboolean(L, 0);
    else
        script::Convert<Delegate>::Push(L, *d);
}

int TableGet(lua_State* L) {
    return Guard(L, [&] {
        CheckSelf(L, kEventTableMeta);
        PushEntry(L, Name(L, 2));
        return 1;
    });
}

int TableContainsKey(lua_State* L) {
    return Guard(L, [&] {
        CheckSelf(L, kEventTableMeta);
        lua_pushboolean(L, Messenger::eventTable().Contains(Name(L, 2)));
        return 1;
    });
}

// Takes away all listeners of the event at once, without the type checks of RemoveListener. The
// result is false when the name had no entry.
int TableRemove(lua_State* L) {
    return Guard(L, [&] {
        CheckSelf(L, kEventTableMeta);
        lua_pushboolean(L, Messenger::eventTable().Remove(Name(L, 2)));
        return 1;
    });
}

// Unlike Messenger::Cleanup this drops permanent events too; their names stay in the permanent
// list.
int TableClear(lua_State* L) {
    return Guard(L, [&] {
        CheckSelf(L, kEventTableMeta);
        Messenger::eventTable().Clear();
        return 0;
    });
}

int TableKeys(lua_State* L) {
    return Guard(L, [&] {
        CheckSelf(L, kEventTableMeta);
        script::Convert<std::vector<std::string>>::Push(L, Messenger::eventTable().Names());
        return 1;
    });
}

// The null pair ends the list for PushMethod. These names hide events of the same name from plain
// indexing.
const luaL_Reg kTableMethods[] = {{"Get", &TableGet},       {"ContainsKey", &TableContainsKey},
                                  {"Remove", &TableRemove}, {"Clear", &TableClear},
                                  {"Keys", &TableKeys},     {nullptr, nullptr}};

bool PushMethod(lua_State* L, const luaL_Reg* methods, int key) {
    // lua_tostring would turn a number key into a string in place, so the type is tested first.
    if (lua_type(L, key) != LUA_TSTRING) return false;
    const char* k = lua_tostring(L, key);
    for (const luaL_Reg* m = methods; m->name != nullptr; ++m) {
        if (std::string_view(k) == m->name) {
            lua_pushcfunction(L, m->func);
            return true;
        }
    }
    return false;
}

// Methods are tried before events: view.Keys is the method even if an event is called Keys, and
// view:Get("Keys") reaches the event. A key that is not a string gives nil.
int TableIndex(lua_State* L) {
    return Guard(L, [&] {
        if (!PushMethod(L, kTableMethods, 2)) {
            if (lua_type(L, 2) == LUA_TSTRING)
                PushEntry(L, lua_tostring(L, 2));
            else
                lua_pushnil(L);
        }
        return 1;
    });
}

// Nil removes the entry, false empties it, and a function replaces all present listeners instead
// of joining them. Anything else, true included, throws.
int TableNewIndex(lua_State* L) {
    return Guard(L, [&] {
        const std::string name = Name(L, 2);
        EventTable& table = Messenger::eventTable();
        if (lua_isnil(L, 3)) {
            table.Remove(name);
        } else if (lua_isboolean(L, 3) && !lua_toboolean(L, 3)) {
            // The name stays in the table without listeners, so a broadcast of it throws, whereas
            // after nil it would be ignored.
            table.Entry(name) = Delegate();
        } else if (lua_isfunction(L, 3)) {
            // The right side runs first, so a conversion that throws leaves no new empty entry.
            table.Entry(name) = script::Convert<Callback>::Get(L, 3);
        } else {
            throw common::ArgumentException("an event table entry is a listener function, false or nil");
        }
        return 0;
    });
}

int TableLen(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(Messenger::eventTable().Count()));
    return 1;
}

// ---- the permanent names ----

int NamesAdd(lua_State* L) {
    return Guard(L, [&] {
        CheckSelf(L, kPermanentMeta);
        Messenger::permanentMessages().push_back(Name(L, 2));
        return 0;
    });
}

int NamesRemove(lua_State* L) {
    return Guard(L, [&] {
        CheckSelf(L, kPermanentMeta);
        auto& names = Messenger::permanentMessages();
        // Only the first match goes: a name added twice needs two removals before Cleanup drops
        // its event.
        auto it = std::find(names.begin(), names.end(), Name(L, 2));
        const bool found = it != names.end();
        if (found) names.erase(it);
        lua_pushboolean(L, found);
        return 1;
    });
}

int NamesContains(lua_State* L) {
    return Guard(L, [&] {
        CheckSelf(L, kPermanentMeta);
        const auto& names = Messenger::permanentMessages();
        lua_pushboolean(L, std::find(names.begin(), names.end(), Name(L, 2)) != names.end());
        return 1;
    });
}

// The events keep their entries for now, but the next Cleanup drops them all.
int NamesClear(lua_State* L) {
    return Guard(L, [&] {
        CheckSelf(L, kPermanentMeta);
        Messenger::permanentMessages().clear();
        return 0;
    });
}

const luaL_Reg kNamesMethods[] = {{"Add", &NamesAdd},
                                  {"Remove", &NamesRemove},
                                  {"Contains", &NamesContains},
                                  {"Clear", &NamesClear},
                                  {nullptr, nullptr}};

int NamesIndex(lua_State* L) {
    return Guard(L, [&] {
        if (!PushMethod(L, kNamesMethods, 2)) {
            const auto& names = Messenger::permanentMessages();
            const lua_Number i = lua_type(L, 2) == LUA_TNUMBER ? lua_tonumber(L, 2) : 0;
            // Indexes are 1-based. The range is tested before the cast, because converting a
            // double that size_t cannot hold is undefined; 1.5 is cast to 1, differs and gives
            // nil.
            if (i >= 1 && i <= static_cast<lua_Number>(names.size()) &&
                i == static_cast<lua_Number>(static_cast<std::size_t>(i)))
                script::Convert<std::string>::Push(L, names[static_cast<std::size_t>(i) - 1]);
            else
                lua_pushnil(L);
        }
        return 1;
    });
}

int NamesNewIndex(lua_State* L) {
    return Guard(L, [&] {
        auto& names = Messenger::permanentMessages();
        const lua_Number i = luaL_checknumber(L, 2);
        std::string name = Name(L, 3);
        // One past the end is allowed and appends: with three names, 4 appends while 0, 5 and 2.5
        // throw. The negated range test also catches NaN, which fails each comparison.
        if (!(i >= 1 && i <= static_cast<lua_Number>(names.size()) + 1) ||
            i != static_cast<lua_Number>(static_cast<std::size_t>(i)))
            throw common::IndexOutOfRangeException();
        const auto at = static_cast<std::size_t>(i) - 1;
        if (at == names.size())
            names.push_back(std::move(name));
        else
            names[at] = std::move(name);
        return 0;
    });
}

int NamesLen(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(Messenger::permanentMessages().size()));
    return 1;
}

// ---- the views' objects ----

int ViewName(lua_State* L) {
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "__name");
    return 1;
}

// Makes a new userdata on each call, so two views of the same collection are not equal under ==;
// they share the metatable, which is filled in only the first time.
void PushView(lua_State* L, const char* meta, lua_CFunction index, lua_CFunction newindex,
              lua_CFunction len) {
    // One byte is asked for only to have an object; nothing is stored in it.
    lua_newuserdata(L, 1);
    // Leaves the metatable on the stack whether it was new or already there, as lua_setmetatable
    // below needs.
    if (luaL_newmetatable(L, meta)) {
        lua_pushcfunction(L, index);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, newindex);
        lua_setfield(L, -2, "__newindex");
        lua_pushcfunction(L, len);
        lua_setfield(L, -2, "__len");
        lua_pushstring(L, meta);
        lua_setfield(L, -2, "__name");
        lua_pushcfunction(L, &ViewName);
        lua_setfield(L, -2, "__tostring");
    }
    lua_setmetatable(L, -2);
}

// ---- exception objects ----

struct ExceptionObject {
    // Lives inside a Lua userdata, so its strings are released by ExceptionGc and not by Lua.
    std::string kind;
    std::string message;
};

ExceptionObject& CheckException(lua_State* L) {
    // The size test keeps a foreign userdata given this metatable (through the debug library) out.
    if (!HasMeta(L, 1, kExceptionMeta) || lua_objlen(L, 1) != sizeof(ExceptionObject))
        throw common::InvalidCastException();
    return *static_cast<ExceptionObject*>(lua_touserdata(L, 1));
}

int ExceptionIndex(lua_State* L) {
    return Guard(L, [&] {
        const ExceptionObject& e = CheckException(L);
        if (lua_type(L, 2) == LUA_TSTRING && std::string_view(lua_tostring(L, 2)) == "Message")
            script::Convert<std::string>::Push(L, e.message);
        else
            lua_pushnil(L);
        return 1;
    });
}

int ExceptionToString(lua_State* L) {
    return Guard(L, [&] {
        const ExceptionObject& e = CheckException(L);
        script::Convert<std::string>::Push(L, e.kind + ": " + e.message);
        return 1;
    });
}

// Runs the destructor only; Lua frees the block.
int ExceptionGc(lua_State* L) {
    // A block of another size was not built by PushExceptionObject, so no destructor is run on it.
    if (lua_objlen(L, 1) != sizeof(ExceptionObject)) return 0;
    static_cast<ExceptionObject*>(lua_touserdata(L, 1))->~ExceptionObject();
    return 0;
}

}  // namespace

void PushEventTableView(lua_State* L) {
    PushView(L, kEventTableMeta, &TableIndex, &TableNewIndex, &TableLen);
}

void PushPermanentMessagesView(lua_State* L) {
    PushView(L, kPermanentMeta, &NamesIndex, &NamesNewIndex, &NamesLen);
}

bool IsEventTableView(lua_State* L, int idx) {
    return HasMeta(L, idx, kEventTableMeta);
}

bool IsPermanentMessagesView(lua_State* L, int idx) {
    return HasMeta(L, idx, kPermanentMeta);
}

void PushExceptionObject(lua_State* L, const common::Exception& e) {
    // The strings are copied before the userdata exists, so a copy that throws leaves nothing half
    // built on the Lua stack; the move into the block allocates nothing.
    ExceptionObject value{e.KindName(), e.what()};
    void* mem = lua_newuserdata(L, sizeof(ExceptionObject));
    // Set the metatable only once the object exists, so that __gc never meets raw memory.
    ::new (mem) ExceptionObject(std::move(value));
    if (luaL_newmetatable(L, kExceptionMeta)) {
        lua_pushcfunction(L, &ExceptionIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, &ExceptionToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushcfunction(L, &ExceptionGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
}

}  // namespace Kaltrin::detail
