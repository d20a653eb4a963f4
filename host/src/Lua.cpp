#include "host/Lua.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/Errors.h"
#include "common/Files.h"
#include "engine/AssetBundle.h"
#include "framework/HostLog.h"
#include "script/Bridge.h"

namespace Kaltrin {

namespace {

std::unique_ptr<Lua>& Owner() {
    static std::unique_ptr<Lua> owner;
    return owner;
}

// Owners destroyed from inside one of their own script calls wait here until that call has
// returned: the call's native frames still use them.
std::vector<std::unique_ptr<Lua>>& Retired() {
    static std::vector<std::unique_ptr<Lua>> retired;
    return retired;
}

script::Loader& CurrentLoader() {
    static script::Loader loader;
    return loader;
}

// Game scripts are downloaded code: the standard sandbox takes away what would let them run
// commands, load native code, reach files or inspect the host (docs/script.md lists it all).
// Runs once the host's loader sits behind the preload searcher, as package.loaders[2].
constexpr const char* kSandbox = R"lua(
local rawload, G, package = load, _G, package

-- Text chunks only: LuaJIT bytecode can break out of any sandbox.
function load(chunk, name, mode, ...) return rawload(chunk, name, "t", ...) end
function loadstring(text, name) return rawload(text, name, "t") end
dofile, loadfile = nil, nil

-- Modules come from the preload table and the host's loader only.
for i = #package.loaders, 3, -1 do package.loaders[i] = nil end
package.path, package.cpath = "", ""
package.loadlib, package.searchpath = nil, nil
for _, name in ipairs({ "ffi", "jit.util", "jit.profile" }) do
  package.preload[name], package.loaded[name] = nil, nil
end

-- Code that the runtime runs with its hooks off cannot be stopped by the time budget or a stop
-- request: finalizers (a userdata's __gc) and the compiler's event handlers. Scripts get no way to
-- make either: no newproxy, no jit.attach, and the metatables of the host's userdata stay hidden.
newproxy = nil
G.jit.attach = nil
local rawgetmetatable, type = getmetatable, type
function getmetatable(v)
  if type(v) == "userdata" then return nil end
  return rawgetmetatable(v)
end

G.io = { write = G.io.write }
G.os = { clock = G.os.clock, date = G.os.date, difftime = G.os.difftime, time = G.os.time }
G.debug = { traceback = G.debug.traceback }
package.loaded.io, package.loaded.os, package.loaded.debug = G.io, G.os, G.debug
)lua";

void FreeRetired() {
    auto& retired = Retired();
    std::erase_if(retired, [](const std::unique_ptr<Lua>& l) { return l->state().core()->Closed(); });
}

}  // namespace

Lua::Lua() : state_(std::make_unique<script::State>()) {
    // The errors of scripts' callbacks go to the host logger, with every other script error.
    script::SetErrorReporter(
        [](const std::exception& error) { framework::HostLog::Error("script callback failed", error); });
    luaState = state_->Raw();
    state_->Initialize([this] {
        isReady = true;
        luaState = state_->Raw();
    });
    state_->SetLoader([](const std::string& name) -> std::optional<script::Chunk> {
        const script::Loader& loader = CurrentLoader();
        return loader ? loader(name) : std::nullopt;
    });
    state_->DoString(kSandbox, "=sandbox");
}

Lua::~Lua() = default;

Lua* Lua::Inst() {
    auto& owner = Owner();
    if (!owner) {
        FreeRetired();
        owner.reset(new Lua());
    }
    return owner.get();
}

Lua* Lua::Current() {
    return Owner().get();
}

void Lua::DestoryInstance() {
    auto& owner = Owner();
    if (!owner) return;
    framework::HostLog::Info("LuaDestoryInstance ----001");
    owner->loadedPackage.clear();
    framework::HostLog::Info("LuaDestoryInstance ----002");
    owner->Dispose();
    framework::HostLog::Info("LuaDestoryInstance ----003");
    if (owner->state_->core()->Closed()) {
        owner.reset();
    } else {
        Retired().push_back(std::move(owner));
    }
}

script::Ref Lua::Require(const std::string& fn) {
    Lua* lua = Inst();
    if (auto it = lua->loadedPackage.find(fn); it != lua->loadedPackage.end()) return it->second;
    script::Ref result = lua->DoFile(fn);
    // The script may have destroyed the owner it ran in.
    if (!result.IsNil() && Current() == lua) lua->loadedPackage[fn] = result;
    return result;
}

void Lua::SetScriptLoader(script::Loader loader) {
    CurrentLoader() = std::move(loader);
}

script::Loader Lua::AssetScriptLoader(
    std::function<std::optional<std::string>(const std::string&)> textAsset) {
    return [textAsset = std::move(textAsset)](const std::string& name) -> std::optional<script::Chunk> {
        const std::size_t slash = name.rfind('/');
        std::string asset = slash == std::string::npos ? name : name.substr(slash + 1);
        std::optional<std::string> code = textAsset(asset);
        if (!code) return std::nullopt;
        return script::Chunk{std::move(*code), std::move(asset)};
    };
}

script::Loader Lua::FolderScriptLoader(std::vector<std::string> searchPaths) {
    return [paths = std::move(searchPaths)](const std::string& name) -> std::optional<script::Chunk> {
        if (!common::IsSafeRelativePath(name))
            throw common::ArgumentException("script name leaves the search paths: " + name);
        for (const std::string& dir : paths) {
            const std::string file = dir + name + ".txt";
            std::error_code ec;
            if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;
            // a script folder may hold what a download put there: only a regular file of a
            // script's size is read, and a FIFO or device never blocks the main thread
            std::vector<std::uint8_t> bytes;
            if (auto why = common::ReadRegularFile(file, engine::AssetBundleSettings{}.maxEntryBytes, bytes))
                throw common::ArgumentException("script cannot be read: " + *why);
            return script::Chunk{std::string(bytes.begin(), bytes.end()), file};
        }
        return std::nullopt;
    };
}

script::Ref Lua::DoFile(const std::string& fn) {
    return state_->DoFile(fn);
}

script::Ref Lua::getItem(const std::string& path) {
    return state_->GetItem(path);
}

void Lua::setItem(const std::string& path, const common::Value& value) {
    state_->SetItem(path, value);
}

script::Function Lua::GetFunction(const std::string& fn) {
    return state_->GetFunction(fn);
}

void Lua::SetLuaState(void* state) {
    if (state != state_->Raw())
        throw common::ArgumentException("luaState: the script state owner keeps the state it owns");
    luaState = state_->Raw();
}

void Lua::Dispose() {
    state_->Dispose();
}

}  // namespace Kaltrin
