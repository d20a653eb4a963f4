#pragma once
// Native references to script values. A reference keeps its value alive in the state's registry
// until the last copy is dropped; copies are cheap and may be dropped on any thread (the
// registry slot is then freed on the main thread's next call).
#include <lua.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace script {

namespace detail {
class Watchdog;
class MemoryGate;
}  // namespace detail

// Shared by a state and every reference into it, so that a reference outliving its state only
// finds the state gone.
class Core : public std::enable_shared_from_this<Core> {
  public:
    explicit Core(lua_State* L);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // The state, for use on the main thread; throws InvalidOperationException from another thread
    // or once the state has been disposed.
    lua_State* Enter();
    bool OnMainThread() const { return std::this_thread::get_id() == owner_; }
    bool Closed() const { return L_ == nullptr || closing_; }
    // Whether `L` is this state or one of its threads; throws InvalidOperationException when not
    // (a reference kept across the state's disposal, say), so that no value of another state is
    // read from this one's registry.
    void CheckOwns(lua_State* L);

    // A native call into the state. A close asked for while any scope is open waits until the
    // outermost scope ends, so that no call returns into a closed state. The outermost scope is
    // one script call for the time budget (script/Budget.h). The core outlives the scope: its
    // state object does (the host's owner, destroyed from inside a call, waits for the call's end).
    class Scope {
      public:
        explicit Scope(Core& core);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // Calls the function below `nargs` arguments under a protected call. On error the error
        // value is popped and thrown as a ScriptError.
        void PCall(lua_State* L, int nargs, int nresults);

      private:
        Core& core_;
    };

    // Closes the state now, or once the running call returns when asked from inside a call.
    void Close();

    // Frees a registry slot; safe from any thread.
    void Release(int ref);

    // Pushes `name` as a string. The few names that native code looks up over and over (the
    // behaviours' hooks) are kept in the registry on first use, so that pushing one again is an
    // index into it rather than hashing and interning the text; past that number, names are
    // pushed afresh.
    void PushName(lua_State* L, std::string_view name) {
        for (const Name& n : names_)
            if (SameText(n.text, name)) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, n.ref);
                return;
            }
        PushNewName(L, name);
    }

    // The core of a state created by this layer.
    static Core& Of(lua_State* L);

  private:
    void PushNewName(lua_State* L, std::string_view name);
    // Short texts, compared here rather than through a library call.
    static bool SameText(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    void DrainReleases();
    void CloseNow();

    lua_State* L_;
    const std::thread::id owner_;
    std::unique_ptr<detail::MemoryGate> memory_;  // declared first: closing the state frees through it
    std::unique_ptr<detail::Watchdog> watchdog_;
    int depth_ = 0;
    bool outOfMemory_ = false;  // a call of the outermost scope ran out of its memory budget
    bool closePending_ = false;
    bool closing_ = false;
    std::mutex releaseMutex_;
    std::vector<int> releases_;
    std::atomic<bool> releasesPending_{false};  // spares each call the lock when nothing waits
    struct Name {
        std::string text;
        int ref;
    };
    static constexpr std::size_t kMaxNames = 16;
    std::vector<Name> names_;
};

class Ref {
  public:
    Ref() = default;
    // A reference to the value at `idx` of a state created by this layer.
    static Ref FromStack(lua_State* L, int idx);

    // Pushes the value, or nil for an empty reference; throws InvalidOperationException when `L`
    // is not the referenced state.
    void Push(lua_State* L) const;
    // The referenced state, entered (see Core::Enter).
    lua_State* Enter() const;

    bool IsEmpty() const { return cell_ == nullptr; }
    // LUA_TNIL for an empty reference.
    int Type() const { return cell_ ? cell_->type : LUA_TNIL; }
    bool IsNil() const { return Type() == LUA_TNIL; }
    bool IsTable() const { return Type() == LUA_TTABLE; }
    bool IsFunction() const { return Type() == LUA_TFUNCTION; }
    // The referenced object's address for tables, functions and userdata; null otherwise.
    const void* Identity() const { return cell_ ? cell_->identity : nullptr; }
    bool SameState(const Ref& other) const;
    // The state's core, or null for an empty reference.
    std::shared_ptr<Core> core() const { return cell_ ? cell_->core : nullptr; }
    // Whether the reference holds a value of a state that is still open.
    bool Live() const { return cell_ && !core_->Closed(); }

    // Raw equality of the referenced values (identity for tables, functions and userdata).
    friend bool operator==(const Ref& a, const Ref& b);

    // The value as T (see Convert).
    template <class T>
    T As() const;

  protected:
    struct Cell {
        std::shared_ptr<Core> core;
        int ref = LUA_NOREF;
        int type = LUA_TNIL;
        const void* identity = nullptr;
        ~Cell();
    };
    std::shared_ptr<Cell> cell_;
    // The cell's state and registry slot, beside the pointer to it, so that a call through the
    // reference reads no other memory than the reference itself; valid while cell_ is set.
    Core* core_ = nullptr;
    int ref_ = LUA_NOREF;
};

// A script table.
class Table : public Ref {
  public:
    Table() = default;
    explicit Table(Ref r);
    static Table FromStack(lua_State* L, int idx) { return Table(Ref::FromStack(L, idx)); }

    // t[key] without metamethods.
    Ref RawGet(const std::string& key) const;
    // t[key] as scripts read it (through __index), under a protected call.
    Ref Index(const std::string& key) const;
    template <class V>
    void Set(const std::string& key, V&& value) const;
    template <class T>
    T Get(const std::string& key) const;
    // When t[key], read as scripts read it, is a function, calls it with `args`; the look-up and
    // the call are protected, and allocate nothing in the state. Returns whether it was a
    // function; results are dropped. A script error is thrown as ScriptError. The call may
    // destroy this reference (the table stays on the stack until the call has returned).
    template <class... A>
    bool CallIfFunction(std::string_view key, A&&... args) const;

  private:
    enum class Found { None, Function, NeedsIndex };
    // With a table and its own value at `key` on top, that value not a function: follows `key`
    // through the tables that __index tables lead to, without running any metamethod. Leaves the
    // function found on top (Function), nothing (None), or the table and the key when only a
    // metamethod can tell (NeedsIndex).
    static Found FindBeyond(lua_State* L, Core& core, std::string_view key);
    // Pushes the state's look-up-and-call routine, made on the first use in each state.
    static void PushFieldCaller(lua_State* L);
};

// A script function.
class Function : public Ref {
  public:
    Function() = default;
    explicit Function(Ref r);
    static Function FromStack(lua_State* L, int idx) { return Function(Ref::FromStack(L, idx)); }

    // Calls the function under a protected call; a script error is thrown as ScriptError. Returns
    // the first result.
    template <class... A>
    Ref Call(A&&... args) const;
    // Calls with the elements of `args` as arguments.
    template <class V>
    Ref CallWith(const std::vector<V>& args) const;
};

}  // namespace script
