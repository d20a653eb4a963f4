#include "Base.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

#include "script/Box.h"

namespace script::detail {

namespace {

char kFactoryKey = 0;
char kCompleteKey = 0;

// The index functions of class tables and instances, in Lua so that the compiler sees through
// them: a property read is one table read and a call, a method look-up two table reads (with the
// compiler on, both fold into the trace). Accessors are called in tail position, so that their
// errors, the runtime's argument checks among them, name the script's line; a setter gets the
// object (or class table) and the value, which is argument 2 as in a direct call of the setter.
constexpr const char kFactories[] = R"lua(
local error, rawset, tostring, gmatch, G = error, rawset, tostring, string.gmatch, _G
local f = {}
-- Completes a class: its instance metatable `meta` (methods M, getters Get, setters Set) and the
-- metatable of its class table (static getters SGet and setters SSet, then the base class).
function f.complete(meta, M, Get, Set, cname, SGet, base, SSet, classMeta)
  meta.__index = function(o, k)
    local g = Get[k]
    if g ~= nil then return g(o) end
    return M[k]
  end
  meta.__newindex = function(o, k, v)
    local s = Set[k]
    if s ~= nil then return s(o, v) end
    error("'" .. tostring(k) .. "' is not a member of " .. cname, 2)
  end
  meta.__gc, meta.__eq, meta.__tostring = f.__gc, f.__eq, f.__tostring
  classMeta.__index = function(t, k)
    local g = SGet[k]
    if g ~= nil then return g(t) end
    if base ~= nil then return base[k] end
    return nil
  end
  classMeta.__newindex = function(t, k, v)
    local s = SSet[k]
    if s ~= nil then return s(t, v) end
    rawset(t, k, v)
  end
end
function f.getpath(path)
  local v = G
  for part in gmatch(path, "[^%.]+") do
    if v == nil then return nil end
    v = v[part]
  end
  return v
end
function f.setpath(path, value)
  local t, last = G, nil
  for part in gmatch(path, "[^%.]+") do
    if last ~= nil then
      local n = t[last]
      if n == nil then n = {} t[last] = n end
      t = n
    end
    last = part
  end
  if last == nil then error("empty path", 2) end
  t[last] = value
end
return f
)lua";

int Gc(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (b != nullptr && b->destroy != nullptr) {
        b->destroy(b);
        b->destroy = nullptr;
    }
    return 0;
}

int Eq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    lua_pushboolean(L, a != nullptr && b != nullptr && a->ptr == b->ptr);
    return 1;
}

int ToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (b == nullptr || !IsAlive(b)) {
        lua_pushliteral(L, "null");
    } else {
        lua_pushfstring(L, "%s: %p", b->cls && b->cls->name ? b->cls->name : "object", b->ptr);
    }
    return 1;
}

// IsNull(v): true for nil and for an object that has been destroyed.
int IsNull(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    Box* b = ToBox(L, 1);
    lua_pushboolean(L, b != nullptr && !IsAlive(b));
    return 1;
}

// Loads the base chunk. The first state parses its text; the states after it load the compiled
// form that the first one kept, which skips the parse (the same function, debug information and
// chunk name included).
void LoadFactories(lua_State* L) {
    static std::mutex mutex;
    static std::string compiled;
    static std::atomic<bool> ready{false};
    if (ready.load(std::memory_order_acquire)) {
        if (luaL_loadbuffer(L, compiled.data(), compiled.size(), "=[binding]") != 0) lua_error(L);
        return;
    }
    if (luaL_loadbuffer(L, kFactories, sizeof(kFactories) - 1, "=[binding]") != 0) lua_error(L);
    std::string dumped;
    auto collect = [](lua_State*, const void* p, std::size_t n, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
        return 0;
    };
    if (lua_dump(L, collect, &dumped) != 0) return;
    std::lock_guard lock(mutex);
    if (!ready.load(std::memory_order_relaxed)) {
        compiled = std::move(dumped);
        ready.store(true, std::memory_order_release);
    }
}

}  // namespace

void InstallBase(lua_State* L) {
    LoadFactories(L);
    lua_call(L, 0, 1);
    lua_pushcfunction(L, &Gc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &Eq);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, &ToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushlightuserdata(L, &kCompleteKey);
    lua_getfield(L, -2, "complete");
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &kFactoryKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushcfunction(L, &IsNull);
    lua_setglobal(L, "IsNull");
}

void PushBaseFactory(lua_State* L) {
    lua_pushlightuserdata(L, &kFactoryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void PushCompleteClass(lua_State* L) {
    lua_pushlightuserdata(L, &kCompleteKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

}  // namespace script::detail
