#pragma once
// The owner of the script state: one per process at a time, created on the first read of Inst
// and ready when that read returns (every registration list has run inside the creation).
#include <lua.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Value.h"
#include "script/Convert.h"
#include "script/State.h"
#include "script/Value.h"

namespace Kaltrin {

class Lua {
  public:
    static constexpr const char* kScriptName = "Kaltrin.Lua";

    // The owner, created on first use.
    static Lua* Inst();
    // The owner if one exists, without creating it.
    static Lua* Current();
    // Clears the module cache and disposes the state, with three log lines; nothing without an
    // owner. From inside a script call the state closes once that call returns.
    static void DestoryInstance();
    // Runs the named script once and caches a result that is not nil.
    static script::Ref Require(const std::string& fn);

    // Where scripts come from. The loader applies to the current owner and every later one.
    static void SetScriptLoader(script::Loader loader);
    // Scripts as text assets: the part of a requested name after its last "/" names the asset.
    static script::Loader AssetScriptLoader(
        std::function<std::optional<std::string>(const std::string&)> textAsset);
    // Scripts as files: the first existing search path + name + ".txt". A name that would leave
    // the search paths ("..", an absolute path) is refused with ArgumentException.
    static script::Loader FolderScriptLoader(std::vector<std::string> searchPaths);

    ~Lua();
    Lua(const Lua&) = delete;
    Lua& operator=(const Lua&) = delete;

    // Runs the script and returns what it returns.
    script::Ref DoFile(const std::string& fn);
    // The value at a dotted path from the global table, and its setter.
    script::Ref getItem(const std::string& path);
    void setItem(const std::string& path, const common::Value& value);
    // The function at a dotted path; empty when there is none.
    script::Function GetFunction(const std::string& fn);
    void Dispose();

    lua_State* luaState = nullptr;
    bool isReady = false;
    std::map<std::string, script::Ref> loadedPackage;

    script::State& state() { return *state_; }

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&Lua::DestoryInstance>("DestoryInstance");
        d.template staticMethod<&Lua::Require>("Require");
        d.template method<&Lua::Dispose>("Dispose");
        d.template method<&Lua::DoFile>("DoFile");
        d.template method<&Lua::GetFunction>("GetFunction");
        d.template method<&Lua::getItem>("getItem");
        d.template method<&Lua::setItem>("setItem");
        d.template staticProperty<&Lua::Inst>("Inst");
        d.template property<&Lua::GetLuaState, &Lua::SetLuaState>("luaState");
        d.template field<&Lua::isReady>("isReady");
        // A script's `Kaltrin.Lua()` is the owner of the state it runs in: a second owner of one
        // state would close it under the first.
        d.template factory<&Lua::Inst>();
    }

  private:
    Lua();
    // The main state as scripts see it: an opaque light userdata.
    void* GetLuaState() const { return luaState; }
    // The owner keeps the state it owns: a script may write back that state, never another value.
    void SetLuaState(void* state);
    std::unique_ptr<script::State> state_;
};

}  // namespace Kaltrin

// The main state crosses as a light userdata.
template <>
struct script::Convert<void*> {
    static void Push(lua_State* L, void* p) { lua_pushlightuserdata(L, p); }
    static void* Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        luaL_checktype(L, idx, LUA_TLIGHTUSERDATA);
        return lua_touserdata(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_islightuserdata(L, idx) || lua_isnil(L, idx); }
};
