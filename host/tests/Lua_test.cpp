// The script owner: creation, module cache, item access, loaders and destruction.
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "lua_fixture.h"

namespace Kaltrin::testing {
namespace {

using OwnerTest = LuaFixture;

TEST_F(OwnerTest, IsReadyWhenItsCreationReturns) {
    // Current() must be asked before the first Inst() call, because Inst() creates the owner on
    // demand and Current() reports only one that already exists.
    EXPECT_EQ(Lua::Current(), nullptr);
    Lua* lua = Lua::Inst();
    EXPECT_TRUE(lua->isReady);
    EXPECT_NE(lua->luaState, nullptr);
    EXPECT_EQ(Lua::Inst(), lua);
    // Scripts reach the owner and its members.
    EXPECT_TRUE(Eval<bool>("return Kaltrin.Lua.Inst.isReady"));
    // Inst is read twice here, so two separate reads must compare equal inside the script.
    EXPECT_TRUE(Eval<bool>("return Kaltrin.Lua.Inst == Kaltrin.Lua.Inst"));
    EXPECT_EQ(Eval<std::string>("return type(Kaltrin.Lua.Inst.luaState)"), "userdata");
}

TEST_F(OwnerTest, AScriptConstructsNoSecondOwnerAndKeepsItsState) {
    Lua* lua = Lua::Inst();
    // The constructor yields the running state's owner.
    EXPECT_TRUE(Eval<bool>("return Kaltrin.Lua() == Kaltrin.Lua.Inst"));
    // The value goes in through what the script's constructor call returned and comes out through
    // the native pointer, so both must stand for one state. The path 'a.b' also has to create the
    // table a on the way.
    Run("Kaltrin.Lua():setItem('a.b', 7)");
    EXPECT_EQ(lua->getItem("a.b").As<int>(), 7);
    EXPECT_EQ(Lua::Current(), lua);
    // One argument fits no constructor. pcall returns false and the error, and the chunk hands
    // back only the error text.
    EXPECT_NE(Eval<std::string>("local ok, e = pcall(Kaltrin.Lua, 1) return e").find("No matched override"),
              std::string::npos);
    // luaState takes back only the owner's own state.
    Run("local l = Kaltrin.Lua.Inst l.luaState = l.luaState");
    EXPECT_EQ(lua->luaState, lua->state().Raw());
    // The values are Lua source text pasted into the assignment: nil, a class and a number. The
    // parentheses around pcall keep only its first result, so false means that the assignment
    // raised an error. The pointer is compared after each attempt to show that a refused value
    // left nothing behind.
    for (const char* value : {"nil", "Kaltrin.Lua", "1"}) {
        EXPECT_FALSE(Eval<bool>(std::string("return (pcall(function() Kaltrin.Lua.Inst.luaState = ") + value +
                                " end))"))
            << value;
        EXPECT_EQ(lua->luaState, lua->state().Raw());
    }
}

TEST_F(OwnerTest, DestoryInstanceLogsThreeLinesAndForgetsTheOwner) {
    framework::LogCapture log;
    Lua::DestoryInstance();
    EXPECT_TRUE(log.Entries().empty());  // no owner, nothing to do
    Lua* first = Lua::Inst();
    // This handle is kept past the destruction of its state. The call further down must then throw
    // instead of reaching into a closed state.
    script::Function f = first->GetFunction("print");
    Lua::DestoryInstance();
    const std::vector<framework::LogEntry> expected{
        {framework::LogLevel::Info, "LuaDestoryInstance ----001"},
        {framework::LogLevel::Info, "LuaDestoryInstance ----002"},
        {framework::LogLevel::Info, "LuaDestoryInstance ----003"},
    };
    // The whole log is compared, so creating the owner and fetching a function must not log
    // anything either.
    EXPECT_EQ(log.Entries(), expected);
    EXPECT_EQ(Lua::Current(), nullptr);
    EXPECT_THROW(f.Call(), common::InvalidOperationException);
    EXPECT_TRUE(Lua::Inst()->isReady);
}

TEST_F(OwnerTest, RequireCachesWhatAScriptReturns) {
    // runs is a global of the script state and is copied into the returned table. A second run of
    // the script would therefore show up as n == 2.
    scripts["mod"] = "runs = (runs or 0) + 1 return { n = runs }";
    scripts["plain"] = "plainRuns = (plainRuns or 0) + 1";
    EXPECT_EQ(script::Table(Lua::Require("mod")).Get<int>("n"), 1);
    EXPECT_EQ(script::Table(Lua::Require("mod")).Get<int>("n"), 1);
    // A script that returns nothing leaves nil, and nil is not taken as a cached result. Both
    // calls run the script, which is why plainRuns ends at 2 while mod was loaded once.
    EXPECT_TRUE(Lua::Require("plain").IsNil());
    EXPECT_TRUE(Lua::Require("plain").IsNil());
    EXPECT_EQ(loads["mod"], 1);
    EXPECT_EQ(Eval<int>("return plainRuns"), 2);
    // From scripts too; the cache is the owner's.
    EXPECT_TRUE(Eval<bool>("return Kaltrin.Lua.Require('mod').n == 1"));
    EXPECT_EQ(loads["mod"], 1);
    // The cache goes with the owner. In the new state runs starts from nil again, so n is 1, while
    // the fixture's load count carries on to 2.
    Lua::DestoryInstance();
    EXPECT_EQ(script::Table(Lua::Require("mod")).Get<int>("n"), 1);  // a fresh state runs it again
    EXPECT_EQ(loads["mod"], 2);
}

TEST_F(OwnerTest, ItemsFunctionsAndFiles) {
    Lua* lua = Lua::Inst();
    // Neither cfg nor cfg.sound exists yet, so setItem has to create both tables. The later steps
    // of this test build on cfg being there.
    lua->setItem("cfg.sound.volume", common::Value(0.5));
    EXPECT_DOUBLE_EQ(lua->getItem("cfg.sound.volume").As<double>(), 0.5);
    // A missing table in the middle of a path gives nil and no error.
    EXPECT_TRUE(lua->getItem("cfg.none.volume").IsNil());
    Run("function cfg.twice(x) return 2 * x end");
    EXPECT_EQ(lua->GetFunction("cfg.twice").Call(4).As<int>(), 8);
    // cfg.sound exists but is a table, and GetFunction answers nil for anything that is not a
    // function.
    EXPECT_TRUE(lua->GetFunction("cfg.sound").IsNil());
    EXPECT_EQ(Eval<int>("local l = Kaltrin.Lua.Inst l:setItem('a.b', 3) return l:getItem('a.b')"), 3);
    scripts["x/y/answer"] = "return 42";
    EXPECT_EQ(lua->DoFile("x/y/answer").As<int>(), 42);
    // Dispose() ends the state but not the object, so the pointer can still be used and the call
    // answers with an exception.
    lua->Dispose();
    EXPECT_THROW(lua->DoFile("x/y/answer"), common::InvalidOperationException);
}

TEST_F(OwnerTest, DestroyedFromItsOwnScriptTheStateClosesAfterTheCall) {
    scripts["quit"] = "Kaltrin.Lua.DestoryInstance() after = true return 1";
    Lua* lua = Lua::Inst();
    // The script destroys its owner while it is still running and then goes on to set a global and
    // return 1. The state has to stay open until DoFile has unwound, yet the returned reference
    // belongs to a closed state afterwards, so reading the 1 throws.
    script::Ref r = lua->DoFile("quit");
    EXPECT_EQ(Lua::Current(), nullptr);
    EXPECT_THROW(r.As<int>(), common::InvalidOperationException);
    EXPECT_TRUE(Lua::Inst()->isReady);  // the retired owner is freed, a new one made
}

TEST(ScriptLoaders, AssetsAreNamedByThePartAfterTheLastSlash) {
    std::vector<std::string> asked;
    script::Loader load = Lua::AssetScriptLoader([&](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "lua_main") return std::string("return 1");
        return std::nullopt;
    });
    ASSERT_TRUE(load("x/y/lua_main"));
    EXPECT_EQ(load("lua_main")->name, "lua_main");
    EXPECT_FALSE(load("other"));
    // Three loads give three requests, so the loader keeps no results of its own. The first entry
    // shows "x/y/lua_main" cut to "lua_main" before the lookup.
    EXPECT_EQ(asked, (std::vector<std::string>{"lua_main", "lua_main", "other"}));
}

TEST(ScriptLoaders, FoldersAreSearchedInOrderAndNeverLeft) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("lua_loader_" + std::to_string(::getpid()));
    fs::create_directories(root / "a");
    fs::create_directories(root / "b" / "sub");
    std::ofstream(root / "b" / "main.txt") << "return 'b'";
    std::ofstream(root / "b" / "sub" / "mod.txt") << "return 'sub'";
    // This file really exists one level above both search folders. The names with ".." below would
    // find it if they were followed, so a refusal cannot be mistaken for a missing file.
    std::ofstream(root / "secret.txt") << "return 'secret'";
    script::Loader load = Lua::FolderScriptLoader({(root / "a").string() + "/", (root / "b").string() + "/"});
    ASSERT_TRUE(load("main"));
    // Folder a has no main.txt, so the search must go on to b. The name reported is the full path
    // of the file that was found.
    EXPECT_EQ(load("main")->code, "return 'b'");
    EXPECT_EQ(load("main")->name, (root / "b" / "main.txt").string());
    EXPECT_EQ(load("sub/mod")->code, "return 'sub'");
    // A well-formed name that matches no file gives an empty result, while a name that is not
    // allowed throws.
    EXPECT_FALSE(load("missing"));
    for (const char* bad : {"../secret", "sub/../../secret", "/etc/passwd", "", "..\\secret"})
        EXPECT_THROW(load(bad), common::ArgumentException) << bad;
    // what is not a regular file is refused, never read or waited on
    fs::create_directories(root / "b" / "folder.txt");
    // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends. A loader
    // that opened first and checked later would hang here.
    ASSERT_EQ(::mkfifo((root / "b" / "fifo.txt").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root / "b" / "zero.txt");
    for (const char* special : {"folder", "fifo", "zero"})
        EXPECT_THROW(load(special), common::ArgumentException) << special;
    fs::remove_all(root);
}

}  // namespace
}  // namespace Kaltrin::testing

namespace Kaltrin::testing {
namespace {

using SandboxTest = LuaFixture;

TEST_F(SandboxTest, WhatGameScriptsCannotReach) {
    for (const char* gone :
         {"io.popen", "io.open", "io.lines", "io.output", "os.execute", "os.exit", "os.getenv", "os.remove",
          "os.rename", "os.tmpname", "os.setlocale", "package.loadlib", "package.searchpath", "dofile",
          "loadfile", "debug.getinfo", "debug.getlocal", "debug.sethook", "debug.getregistry",
          "debug.setmetatable", "package.loaders[3]", "require('debug').getinfo", "require('io').open",
          "require('os').execute",
          // what would run script code with the runtime's hooks off: finalizers and compiler events
          "newproxy", "jit.attach", "require('jit').attach", "getmetatable(Kaltrin.Lua.Inst)",
          // bytecode is refused
          "loadstring(string.dump(function() end))", "load(string.dump(function() end))"}) {
        // Each entry is an expression placed in parentheses, which cut several results down to the
        // first. loadstring, for example, returns nil and a message when it refuses bytecode, and
        // only the nil is compared.
        EXPECT_TRUE(Eval<bool>(std::string("return (") + gone + ") == nil")) << gone;
    }
    EXPECT_EQ(Eval<std::string>("return type(Kaltrin.Lua.Inst)"), "userdata");
    for (const char* module : {"ffi", "jit.util", "jit.profile"})
        EXPECT_FALSE(Eval<bool>(std::string("return (pcall(require, '") + module + "'))")) << module;
}

TEST_F(SandboxTest, TheRestOfTheStandardLibrariesWork) {
    scripts["mod"] = "return { x = 1 }";
    for (const char* kept :
         {"require('mod').x == 1", "loadstring('return 1 + 1')() == 2", "load('return 3')() == 3",
          "type(debug.traceback('t')) == 'string'", "os.time() > 0 and os.clock() >= 0",
          "os.date('!%Y', 0) == '1970'", "string.format('%d', 3) == '3' and math.floor(2.5) == 2",
          "table.concat({1, 2}) == '12' and bit.band(6, 3) == 2",
          "coroutine.wrap(function() return 4 end)() == 4",
          "type(io.write) == 'function' and type(jit.version) == 'string'",
          "type(jit.on) == 'function' and type(jit.off) == 'function'",
          "getmetatable('').__index == string and getmetatable(setmetatable({}, {__metatable = 1})) == 1"}) {
        // The expressions avoid depending on the machine: the '!' in os.date selects UTC, since
        // time 0 still falls in 1969 in zones west of it. For bit.band, 6 is 110 and 3 is 011,
        // which leaves 010, or 2.
        EXPECT_TRUE(Eval<bool>(std::string("return ") + kept)) << kept;
    }
}

TEST_F(SandboxTest, AMissingModuleIsNotLookedForOnDisk) {
    // Where LuaJIT's own searchers would look first: the working directory.
    const std::filesystem::path probe = std::filesystem::current_path() / "sandbox_probe.lua";
    // The probe is a valid module that sets a global. A failed require together with an unset
    // probe_ran shows that the file was not run at all, not merely that its result was rejected.
    std::ofstream(probe) << "probe_ran = true return 1";
    EXPECT_FALSE(Eval<bool>("return (pcall(require, 'sandbox_probe'))"));
    EXPECT_TRUE(Eval<bool>("return probe_ran == nil"));
    std::filesystem::remove(probe);
}

}  // namespace
}  // namespace Kaltrin::testing
