/*
 * Ties native code to one Lua state: values are held as registry references shared by copies of a
 * handle, and calls into scripts run inside a scope that times them. A Core stores its own pointer
 * in the registry, so code given just a lua_State can find it again. Enter is the way in for
 * native callers: it checks the thread and applies releases queued by other threads. Scopes nest,
 * and a close requested inside one waits until the outermost ends.
 */
#include "script/Ref.h"

#include "Memory.h"
#include "Watchdog.h"
#include "common/Errors.h"
#include "script/Error.h"

namespace script {

namespace {
// Only the addresses of these two serve, as registry keys that no other code can produce by
// chance; their values are never read.
char kCoreKey = 0;
char kFieldCallerKey = 0;

// Below: the table, the key, then the arguments. Calls table[key] with the arguments when it is a
// function and returns whether it was one.
int CallField(lua_State* S) {
    const int nargs = lua_gettop(S) - 2;
    lua_pushvalue(S, 2);
    lua_gettable(S, 1);
    if (lua_type(S, -1) != LUA_TFUNCTION) {
        lua_pushboolean(S, 0);
        return 1;
    }
    // Moves the function from the top to just below the arguments, where lua_call expects it;
    // table and key stay at 1 and 2.
    lua_insert(S, 3);
    lua_call(S, nargs, 0);
    lua_pushboolean(S, 1);
    return 1;
}
}  // namespace

Core::Core(lua_State* L) : L_(L), owner_(std::this_thread::get_id()) {
    lua_pushlightuserdata(L, &kCoreKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    memory_ = std::make_unique<detail::MemoryGate>(L);
    watchdog_ = std::make_unique<detail::Watchdog>(L);
}

Core::~Core() = default;

Core& Core::Of(lua_State* L) {
    lua_pushlightuserdata(L, &kCoreKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* core = static_cast<Core*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (core == nullptr) throw common::InvalidOperationException("not a state of the script layer");
    return *core;
}

// The checks come before the drain because the drain itself touches the state, which must be open
// and on its own thread.
lua_State* Core::Enter() {
    if (!OnMainThread()) {
        throw common::InvalidOperationException(
            "the script state may only be used from the thread that created it");
    }
    if (Closed()) throw common::InvalidOperationException("the script state has been disposed");
    DrainReleases();
    return L_;
}

void Core::CheckOwns(lua_State* L) {
    // The main thread is the common case; a script's coroutine shares the registry.
    if (L == L_ && !closing_) return;
    if (Closed()) throw common::InvalidOperationException("the script state has been disposed");
    if (&Of(L) != this) throw common::InvalidOperationException("the value belongs to another script state");
}

Core::Scope::Scope(Core& core) : core_(core) {
    // Only the outermost scope starts the watchdog, so a native callback that calls back into the
    // script shares the time budget already running.
    if (core_.depth_++ == 0 && core_.watchdog_) core_.watchdog_->Begin();
}

Core::Scope::~Scope() {
    if (--core_.depth_ == 0) {
        if (core_.outOfMemory_) {
            // The state stays usable: what the call left as garbage goes, even if the script
            // stopped the collector.
            core_.outOfMemory_ = false;
            // Runs protected, since a finalizer or the collector may raise an error here; its
            // message is dropped.
            if (lua_cpcall(
                    core_.L_,
                    [](lua_State* S) {
                        lua_gc(S, LUA_GCRESTART, 0);
                        lua_gc(S, LUA_GCCOLLECT, 0);
                        return 0;
                    },
                    nullptr) != 0)
                lua_pop(core_.L_, 1);
        }
        if (core_.watchdog_) core_.watchdog_->End();
        // Must come last: closing destroys the watchdog and the state that the steps above still
        // use.
        if (core_.closePending_) core_.CloseNow();
    }
}

void Core::Scope::PCall(lua_State* L, int nargs, int nresults) {
    core_.memory_->EnterCall();
    const int rc = lua_pcall(L, nargs, nresults, 0);
    // Left before the error is read, so that building the ScriptError is not refused memory by the
    // budget, unless an outer call is still running.
    core_.memory_->LeaveCall();
    if (rc != 0) {
        if (rc == LUA_ERRMEM) core_.outOfMemory_ = true;
        ScriptError e = ErrorFromStack(L);
        lua_pop(L, 1);
        throw e;
    }
}

// Closing under a running call would free the stack it runs on, so with a scope open the request
// is only noted and the outermost Scope's destructor carries it out.
void Core::Close() {
    if (L_ == nullptr || closing_) return;
    if (depth_ > 0) {
        closePending_ = true;
        return;
    }
    CloseNow();
}

void Core::CloseNow() {
    closePending_ = false;
    // References dropped by finalisers while the state closes must not reach into it.
    closing_ = true;
    // The watchdog times the close: finalizers run with the hooks off.
    watchdog_->BeginClose();
    // The memory gate is left alive, because lua_close frees every block through it.
    lua_close(L_);
    watchdog_.reset();
    L_ = nullptr;
    std::lock_guard<std::mutex> lock(releaseMutex_);
    releases_.clear();
}

// May be called from any thread. Off the main thread the reference is only queued, and its value
// stays pinned until the next Enter.
void Core::Release(int ref) {
    if (ref == LUA_NOREF || ref == LUA_REFNIL) return;
    if (!OnMainThread()) {
        std::lock_guard<std::mutex> lock(releaseMutex_);
        releases_.push_back(ref);
        releasesPending_.store(true, std::memory_order_release);
        return;
    }
    if (Closed()) return;
    luaL_unref(L_, LUA_REGISTRYINDEX, ref);
}

// Leaves the string on the stack in either case. Once kMaxNames names are kept, further ones are
// pushed without being remembered, which bounds the registry slots used.
void Core::PushNewName(lua_State* L, std::string_view name) {
    lua_pushlstring(L, name.data(), name.size());
    if (names_.size() >= kMaxNames) return;
    lua_pushvalue(L, -1);
    names_.push_back({std::string(name), luaL_ref(L, LUA_REGISTRYINDEX)});
}

void Core::DrainReleases() {
    // Checked without the lock, so that an Enter with nothing queued stays cheap.
    if (!releasesPending_.load(std::memory_order_acquire)) return;
    std::vector<int> pending;
    {
        std::lock_guard<std::mutex> lock(releaseMutex_);
        releasesPending_.store(false, std::memory_order_relaxed);
        if (releases_.empty()) return;
        // Taken out under the lock and unreferenced after it, so that other threads do not wait on
        // the registry work.
        pending.swap(releases_);
    }
    for (int ref : pending) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
}

Ref::Cell::~Cell() {
    if (core) core->Release(ref);
}

// Leaves the value on the stack. Nil or an empty slot gives a Ref without a cell, which uses no
// registry slot.
Ref Ref::FromStack(lua_State* L, int idx) {
    Ref r;
    const int type = lua_type(L, idx);
    if (type == LUA_TNONE || type == LUA_TNIL) return r;
    auto cell = std::make_shared<Cell>();
    // The cell shares ownership of the Core, so the Core outlives its references; it must
    // therefore itself be held by a shared_ptr.
    cell->core = Core::Of(L).shared_from_this();
    cell->type = type;
    // These types compare by address. Strings, numbers and booleans get no identity and are
    // compared through Lua.
    if (type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TUSERDATA || type == LUA_TTHREAD) {
        cell->identity = lua_topointer(L, idx);
    }
    // luaL_ref pops what it stores, so it is given a copy.
    lua_pushvalue(L, idx);
    cell->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    r.core_ = cell->core.get();
    r.ref_ = cell->ref;
    r.cell_ = std::move(cell);
    return r;
}

lua_State* Ref::Enter() const {
    if (!cell_) throw common::NullReferenceException();
    return core_->Enter();
}

void Ref::Push(lua_State* L) const {
    if (!cell_) {
        lua_pushnil(L);
        return;
    }
    core_->CheckOwns(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
}

bool Ref::SameState(const Ref& other) const {
    return cell_ && other.cell_ && cell_->core == other.cell_->core;
}

bool operator==(const Ref& a, const Ref& b) {
    if (a.cell_ == b.cell_) return true;
    if (a.IsNil() || b.IsNil()) return a.IsNil() && b.IsNil();
    if (!a.SameState(b) || a.Type() != b.Type()) return false;
    if (a.Identity() != nullptr) return a.Identity() == b.Identity();
    // Reached for values such as two separate references to the number 3. Unlike the checks above,
    // this needs the state, so it throws on a wrong thread or after disposal.
    lua_State* L = a.Enter();
    a.Push(L);
    b.Push(L);
    const bool eq = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return eq;
}

Table::Table(Ref r) : Ref(std::move(r)) {
    if (!IsNil() && !IsTable()) throw common::InvalidCastException();
}

Ref Table::RawGet(const std::string& key) const {
    lua_State* L = Enter();
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    Ref r = Ref::FromStack(L, -1);
    lua_pop(L, 2);
    return r;
}

// Unlike RawGet this honours __index, which may run script code and raise, so the look-up happens
// in a C function under PCall.
Ref Table::Index(const std::string& key) const {
    lua_State* L = Enter();
    Core::Scope scope(Core::Of(L));
    const int top = lua_gettop(L);
    lua_pushcfunction(L, [](lua_State* S) {
        lua_gettable(S, 1);
        return 1;
    });
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    scope.PCall(L, 2, 1);
    Ref r = Ref::FromStack(L, -1);
    // Done before the scope ends, since its end may close the state.
    lua_settop(L, top);
    return r;
}

// Expects the table and, on top, the result of a raw look-up in it. None removes both; Function
// leaves the function on top, with the table, the key and one __index table below it; NeedsIndex
// leaves the table and the key.
Table::Found Table::FindBeyond(lua_State* L, Core& core, std::string_view key) {
    const int table = lua_gettop(L) - 1;
    int type = lua_type(L, -1);
    lua_pop(L, 1);
    if (type != LUA_TNIL || !lua_getmetatable(L, table)) {
        lua_settop(L, table - 1);
        return Found::None;
    }
    // Then the tables that __index tables lead to; below them the key, kept for each look-up and
    // for the protected one.
    core.PushName(L, key);
    // With the table at 6, the key is now at 7 and the metatable at 8; the loop reuses slot 8 at
    // each step.
    lua_insert(L, table + 1);  // the table, the key, the metatable
    // Scripts' own chains are short; a longer one (or a loop) is left to the protected look-up.
    for (int depth = 0; depth < 16; ++depth) {
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        const int index = lua_type(L, -1);
        if (index == LUA_TNIL) {
            lua_settop(L, table - 1);
            return Found::None;
        }
        // An __index function, or any other value that is not a table, needs the full look-up.
        if (index != LUA_TTABLE) break;
        lua_replace(L, -2);  // the __index table in the metatable's place
        lua_pushvalue(L, table + 1);
        lua_rawget(L, -2);
        type = lua_type(L, -1);
        if (type == LUA_TFUNCTION) return Found::Function;
        lua_pop(L, 1);
        // A value that is not a function ends the search, as does a table without a metatable.
        if (type != LUA_TNIL || !lua_getmetatable(L, -1)) {
            lua_settop(L, table - 1);
            return Found::None;
        }
        lua_replace(L, -2);  // its metatable in its place
    }
    lua_settop(L, table + 1);
    return Found::NeedsIndex;
}

void Table::PushFieldCaller(lua_State* L) {
    // Kept in the registry: pushing a C function afresh would allocate a closure on every call.
    lua_pushlightuserdata(L, &kFieldCallerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // After the first call in a state the stored function is found here; below, it is made once
    // and a copy stays on the stack.
    if (lua_type(L, -1) == LUA_TFUNCTION) return;
    lua_pop(L, 1);
    lua_pushcfunction(L, &CallField);
    lua_pushlightuserdata(L, &kFieldCallerKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Nil is accepted and gives an empty Function; a value of any other type throws.
Function::Function(Ref r) : Ref(std::move(r)) {
    if (!IsNil() && !IsFunction()) throw common::InvalidCastException();
}

}  // namespace script
