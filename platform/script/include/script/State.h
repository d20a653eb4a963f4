#pragma once
// The script state: one LuaJIT state with the registered classes, used only from the thread
// that created it.
#include <lua.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "script/Convert.h"
#include "script/Ref.h"

namespace script {

// A script's text and the name it runs under (shown in error positions).
struct Chunk {
    std::string code;
    std::string name;
};

// Finds the script of a requested name, or nothing.
using Loader = std::function<std::optional<Chunk>(const std::string& name)>;

class State {
  public:
    // A new state with the standard libraries and the layer's base members (IsNull).
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Runs every registration list, by order, then calls `complete`. A registration that fails
    // throws ScriptError.
    void Initialize(const std::function<void()>& complete = {});

    // The raw state (main thread only).
    lua_State* Raw() const { return core_->Enter(); }
    bool IsDisposed() const { return core_->Closed(); }
    // Closes the state; from inside a script call, once that call returns.
    void Dispose();

    // The loader serves DoFile and the scripts' `require`.
    void SetLoader(Loader loader);
    // Runs the named script (through the loader) and returns its first result. A script that the
    // loader cannot find is an error.
    Ref DoFile(const std::string& name);
    Ref DoString(std::string_view code, const std::string& chunkName = "=(string)");

    // The value at a dotted path from the global table ("a.b.c"), nil when a part is missing.
    Ref GetItem(std::string_view path);
    // Sets the value at a dotted path; missing tables on the way are created.
    template <class V>
    void SetItem(std::string_view path, V&& value);
    // The function at a dotted path; empty when the value there is no function.
    Function GetFunction(std::string_view path);

    const std::shared_ptr<Core>& core() const { return core_; }
    // What the loader yields for a name (nothing without a loader).
    std::optional<Chunk> Load(const std::string& name) const;

  private:
    void SetItemTop(std::string_view path);  // pops the value on top
    // Calls a path helper of the base members with the path (and the value on top).
    Ref CallPathHelper(const char* helper, std::string_view path, bool withValue);
    Ref RunChunk(const Chunk& chunk);

    std::shared_ptr<Core> core_;
    Loader loader_;
};

template <class V>
void State::SetItem(std::string_view path, V&& value) {
    lua_State* L = core_->Enter();
    PushResult<V>(L, std::forward<V>(value));
    SetItemTop(path);
}

}  // namespace script
