#include "script/Bind.h"

#include <cstring>
#include <string>

#include "Base.h"

namespace script::detail {

void RaiseTop(lua_State* L, int level) {
    luaL_where(L, level);
    lua_insert(L, -2);
    lua_concat(L, 2);
    lua_error(L);
    __builtin_unreachable();
}

void Raise(lua_State* L, int level, const char* text) {
    lua_pushstring(L, text);
    RaiseTop(L, level);
}

int ReadOnlyThunk(lua_State* L) {
    lua_pushfstring(L, "property %s is read-only", lua_tostring(L, lua_upvalueindex(1)));
    RaiseTop(L, kAccessorLevel);
}

int WriteOnlyThunk(lua_State* L) {
    lua_pushfstring(L, "property %s is write-only", lua_tostring(L, lua_upvalueindex(1)));
    RaiseTop(L, kAccessorLevel);
}

void SetMember(lua_State* L, int table, const char* name) {
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, table);
}

void SetMemberAt(lua_State* L, int table, int key) {
    lua_pushvalue(L, key);
    lua_insert(L, -2);
    lua_rawset(L, table);
}

namespace {

// Leaves t[name] on the stack, creating an empty table there when it is missing. The name is
// interned once for the look-up and the store.
void SubTable(lua_State* L, int t, const char* name, std::size_t len, const char* className, int size) {
    lua_pushlstring(L, name, len);
    lua_pushvalue(L, -1);
    lua_rawget(L, t);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, size);
        lua_pushvalue(L, -1);
        lua_insert(L, -3);
        lua_rawset(L, t);
    } else if (!lua_istable(L, -1)) {
        luaL_error(L, "cannot register %s: '%s' is taken by a %s value", className,
                   std::string(name, len).c_str(), luaL_typename(L, -1));
    } else {
        lua_remove(L, -2);
    }
}

// Leaves a new table of `size` entries on the stack, also stored as t[key].
void NewField(lua_State* L, int t, const char* key, int size) {
    lua_createtable(L, 0, size);
    lua_pushvalue(L, -1);
    lua_setfield(L, t, key);
}

// Gives `table` (absolute index) a metatable that falls back on base[key].
void ChainTo(lua_State* L, int table, int baseMeta, const char* key) {
    lua_createtable(L, 0, 1);
    lua_getfield(L, baseMeta, key);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, table);
}

// Copies into `table` (absolute index) the entries of the base's table `key` that neither it nor
// `shadow` (absolute index, or 0) holds: a derived class's members are found by one look-up.
bool IsEmpty(lua_State* L, int t) {
    lua_pushnil(L);
    if (lua_next(L, t) == 0) return true;
    lua_pop(L, 2);
    return false;
}

void CopyInherited(lua_State* L, int table, int baseMeta, const char* key, int shadow) {
    // An empty table need not be asked: the base's names are distinct.
    const bool check = !IsEmpty(L, table);
    if (shadow != 0 && IsEmpty(L, shadow)) shadow = 0;
    lua_getfield(L, baseMeta, key);
    const int from = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, from) != 0) {
        bool taken = false;
        if (check) {
            lua_pushvalue(L, -2);
            lua_rawget(L, table);
            taken = !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        if (!taken && shadow != 0) {
            lua_pushvalue(L, -2);
            lua_rawget(L, shadow);
            taken = !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        if (taken) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, table);
    }
    lua_pop(L, 1);
}

}  // namespace

ClassTables OpenClass(lua_State* L, const ClassInfo* info, const MemberCounts& sizes) {
    ClassTables t{};
    t.top = lua_gettop(L);
    luaL_checkstack(L, 24, "registering a class");
    // The class table: each dotted part but the last is a table inside the one before it.
    const char* name = info->name;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (const char* part = name;;) {
        const char* dot = std::strchr(part, '.');
        const std::size_t len = dot ? static_cast<std::size_t>(dot - part) : std::strlen(part);
        SubTable(L, lua_gettop(L), part, len, name, dot ? 0 : sizes.statics);
        lua_remove(L, -2);
        if (dot == nullptr) break;
        part = dot + 1;
    }
    t.cls = lua_gettop(L);

    PushClassMetatable(L, info);
    int meta = lua_gettop(L);
    if (lua_isnil(L, meta)) {
        // First registration in this state: the instance metatable holds the class's tables.
        lua_pop(L, 1);
        lua_createtable(L, 0, 12);
        meta = lua_gettop(L);
        lua_pushvalue(L, t.cls);
        lua_setfield(L, meta, "class");
        lua_pushstring(L, name);
        lua_setfield(L, meta, "__name");
        NewField(L, meta, "methods", sizes.methods);
        NewField(L, meta, "getters", sizes.getters);
        NewField(L, meta, "setters", sizes.setters);
        NewField(L, meta, "sgetters", sizes.staticGetters);
        NewField(L, meta, "ssetters", sizes.staticSetters);
        lua_pushlightuserdata(L, const_cast<ClassInfo*>(info));
        lua_pushvalue(L, meta);
        lua_rawset(L, LUA_REGISTRYINDEX);
    } else {
        for (const char* key : {"methods", "getters", "setters", "sgetters", "ssetters"})
            lua_getfield(L, meta, key);
    }
    t.methods = meta + 1;
    t.getters = meta + 2;
    t.setters = meta + 3;
    t.staticGetters = meta + 4;
    t.staticSetters = meta + 5;
    return t;
}

void CompleteClass(lua_State* L, const ClassTables& t, ClassInfo* info, const ClassInfo* base,
                   void* (*toBase)(void*), lua_CFunction constructor) {
    const int meta = t.cls + 1;
    if (base != nullptr) {
        PushClassMetatable(L, base);
        if (lua_isnil(L, -1)) {
            luaL_error(L, "cannot register %s: its base class %s is not registered", info->name,
                       base->name ? base->name : "?");
        }
        const int baseMeta = lua_gettop(L);
        // Instance members are copied down, so that a look-up never walks the chain; a derived
        // class's method hides a base's property of the same name and the other way round.
        CopyInherited(L, t.methods, baseMeta, "methods", t.getters);
        CopyInherited(L, t.getters, baseMeta, "getters", t.methods);
        CopyInherited(L, t.setters, baseMeta, "setters", 0);
        ChainTo(L, t.staticGetters, baseMeta, "sgetters");
        ChainTo(L, t.staticSetters, baseMeta, "ssetters");
        lua_getfield(L, baseMeta, "class");
        lua_replace(L, baseMeta);
    } else {
        lua_pushnil(L);
    }
    const int baseClass = lua_gettop(L);
    info->base = base;
    info->toBase = toBase;

    // The instance metatable's index functions and the class table's metatable, made in one call.
    lua_createtable(L, 0, constructor != nullptr ? 3 : 2);
    const int classMeta = lua_gettop(L);
    PushCompleteClass(L);
    lua_pushvalue(L, meta);
    lua_pushvalue(L, t.methods);
    lua_pushvalue(L, t.getters);
    lua_pushvalue(L, t.setters);
    lua_pushstring(L, info->name);
    lua_pushvalue(L, t.staticGetters);
    lua_pushvalue(L, baseClass);
    lua_pushvalue(L, t.staticSetters);
    lua_pushvalue(L, classMeta);
    lua_call(L, 9, 0);
    if (constructor != nullptr) {
        lua_pushstring(L, info->name);
        lua_pushcclosure(L, constructor, 1);
        lua_setfield(L, classMeta, "__call");
    }
    lua_setmetatable(L, t.cls);
    lua_settop(L, t.top);
}

}  // namespace script::detail
