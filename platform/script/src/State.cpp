#include "script/State.h"

#include <new>

#include "Base.h"
#include "script/Registration.h"

namespace script {

namespace {

// Runs on a fresh stack under lua_cpcall, so that a failing registration is a script error
// rather than a crash.
int RunRegistrations(lua_State* L) {
    auto* list = static_cast<std::vector<RegisterFn>*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    for (RegisterFn fn : *list) {
        fn(L);
        // Clears whatever a registration left behind, so that each one starts with an empty stack.
        lua_settop(L, 0);
    }
    return 0;
}

int InstallBaseEntry(lua_State* L) {
    // lua_cpcall passes its user pointer as an argument even when it is null; it is dropped here.
    lua_pop(L, 1);
    luaL_openlibs(L);
    detail::InstallBase(L);
    return 0;
}

void CheckedCall(lua_State* L, lua_CFunction fn, void* ud) {
    if (lua_cpcall(L, fn, ud) != 0) {
        ScriptError e = ErrorFromStack(L);
        lua_pop(L, 1);
        throw e;
    }
}

}  // namespace

State::State() {
    lua_State* L = luaL_newstate();
    if (L == nullptr) throw std::bad_alloc();
    core_ = std::make_shared<Core>(L);
    try {
        CheckedCall(L, &InstallBaseEntry, nullptr);
    } catch (...) {
        // The destructor does not run when a constructor throws, and Core's own destructor does
        // not close the Lua state, so it is closed here.
        core_->Close();
        throw;
    }
}

State::~State() {
    Dispose();
}

void State::Dispose() {
    // Disposing from another thread is refused like any other use.
    if (core_->Closed()) return;
    core_->Enter();
    core_->Close();
}

void State::Initialize(const std::function<void()>& complete) {
    lua_State* L = core_->Enter();
    std::vector<RegisterFn> list = CollectRegistrations();
    // Everything the registrations make stays reachable: a collector step during them would
    // only walk the new tables again. The collector restarts whether or not they succeed.
    lua_gc(L, LUA_GCSTOP, 0);
    struct Restart {
        lua_State* L;
        ~Restart() { lua_gc(L, LUA_GCRESTART, 0); }
    } restart{L};
    CheckedCall(L, &RunRegistrations, &list);
    if (complete) complete();
}

namespace {

// package.loaders entry: upvalue 1 is the owning State.
int LoaderEntry(lua_State* L);

}  // namespace

void State::SetLoader(Loader loader) {
    lua_State* L = core_->Enter();
    const bool first = !loader_;
    loader_ = std::move(loader);
    // When a loader was already held, replacing it is enough, because the searcher asks Load for
    // the current one on each call.
    if (!first) return;
    // Behind the preload searcher, ahead of the file-system ones.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    const int loaders = lua_gettop(L);
    const int n = static_cast<int>(lua_objlen(L, loaders));
    // Moves entries up from the last, so that none is overwritten: with four searchers, 4 goes to
    // 5, 3 to 4 and 2 to 3, which frees slot 2.
    for (int i = n; i >= 2; --i) {
        lua_rawgeti(L, loaders, i);
        lua_rawseti(L, loaders, i + 1);
    }
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, &LoaderEntry, 1);
    lua_rawseti(L, loaders, 2);
    lua_pop(L, 2);
}

namespace {

int LoaderEntry(lua_State* L) {
    auto* self = static_cast<State*>(lua_touserdata(L, lua_upvalueindex(1)));
    const std::string name = luaL_checkstring(L, 1);
    std::optional<Chunk> chunk;
    bool failed = false;
    try {
        chunk = self->Load(name);
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
        failed = true;
    }
    // Raised only after the handler has ended: lua_error does not return, and calling it inside
    // the catch block would leave the exception unfinished.
    if (failed) lua_error(L);
    if (!chunk) {
        // A searcher that returns a string has not found the module; `require` adds the text to
        // its error message and tries the next searcher.
        lua_pushfstring(L, "\n\tno script '%s' from the script loader", name.c_str());
        return 1;
    }
    // The leading "@" tells Lua that the chunk name is a file name, so error positions show it as
    // "name:line:".
    const std::string chunkName = "@" + chunk->name;
    if (luaL_loadbuffer(L, chunk->code.data(), chunk->code.size(), chunkName.c_str()) != 0) lua_error(L);
    return 1;
}

}  // namespace

std::optional<Chunk> State::Load(const std::string& name) const {
    if (!loader_) return std::nullopt;
    return loader_(name);
}

Ref State::DoFile(const std::string& name) {
    core_->Enter();
    std::optional<Chunk> chunk = Load(name);
    if (!chunk) throw ScriptError("cannot find script '" + name + "'", std::string());
    Chunk named{std::move(chunk->code), "@" + chunk->name};
    return RunChunk(named);
}

Ref State::DoString(std::string_view code, const std::string& chunkName) {
    return RunChunk(Chunk{std::string(code), chunkName});
}

namespace {

// Puts the stack back to where a native call into the state found it, before the call's scope
// ends (which may close the state).
struct StackRestore {
    lua_State* L;
    int top;
    ~StackRestore() { lua_settop(L, top); }
};

}  // namespace

Ref State::RunChunk(const Chunk& chunk) {
    lua_State* L = core_->Enter();
    Core::Scope scope(*core_);
    // Declared after the scope and so destroyed before it. It also removes the error message that
    // a failed load leaves on the stack.
    StackRestore restore{L, lua_gettop(L)};
    if (luaL_loadbuffer(L, chunk.code.data(), chunk.code.size(), chunk.name.c_str()) != 0)
        throw ErrorFromStack(L);
    scope.PCall(L, 0, 1);
    // The Ref is made before the locals are destroyed, so the result is pinned while the state is
    // still open.
    return Ref::FromStack(L, -1);
}

Ref State::CallPathHelper(const char* helper, std::string_view path, bool withValue) {
    lua_State* L = core_->Enter();
    Core::Scope scope(*core_);
    const int value = lua_gettop(L);
    // With a value the stack ends one lower, even when the call throws: a value in slot 3 is
    // copied for the helper, and the top goes back to 2.
    StackRestore restore{L, withValue ? value - 1 : value};
    detail::PushBaseFactory(L);
    lua_getfield(L, -1, helper);
    lua_pushlstring(L, path.data(), path.size());
    if (withValue) lua_pushvalue(L, value);
    scope.PCall(L, withValue ? 2 : 1, 1);
    return Ref::FromStack(L, -1);
}

// A missing part gives an empty Ref, but going on through a value that cannot be indexed, such as
// a number, throws a ScriptError.
Ref State::GetItem(std::string_view path) {
    return CallPathHelper("getpath", path, false);
}

void State::SetItemTop(std::string_view path) {
    CallPathHelper("setpath", path, true);
}

Function State::GetFunction(std::string_view path) {
    Ref r = GetItem(path);
    return r.IsFunction() ? Function(std::move(r)) : Function();
}

}  // namespace script
