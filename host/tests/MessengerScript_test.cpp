// The hub as scripts use it.
#include <engine/Engine.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "host/BootExports.h"
#include "host/Lua.h"
#include "host/Messenger.h"
#include "host/ResetForTests.h"
#include "lua_fixture.h"

namespace Kaltrin {
namespace {

class MessengerScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetForTests();
        AddBootExportList();
    }
    void TearDown() override {
        testing::ExpectBalancedStack();
        ResetForTests();
    }
    script::Ref Run(const std::string& code) { return Lua::Inst()->state().DoString(code); }
};

TEST_F(MessengerScriptTest, ScriptListenersReceiveBroadcastsFromBothSides) {
    Run(R"(
        got = {}
        function onEvent(arg) got[#got + 1] = arg end
        Kaltrin.Messenger.AddListener("ev", onEvent)
        Kaltrin.Messenger.AddListener(7, onEvent)
        Kaltrin.Messenger.Broadcast("ev", "from script")
    )");
    Messenger::Broadcast("ev", 0.5);
    Messenger::Broadcast("7", true);
    EXPECT_EQ(Run("return #got").As<int>(), 3);
    EXPECT_EQ(Run("return got[1]").As<std::string>(), "from script");
    EXPECT_EQ(Run("return got[2]").As<double>(), 0.5);
    EXPECT_EQ(Run("return got[3]").As<bool>(), true);
    // A table argument reaches the script listener as the same table.
    EXPECT_TRUE(Run("local t = {} Kaltrin.Messenger.Broadcast('ev', t) return got[4] == t").As<bool>());
}

TEST_F(MessengerScriptTest, TheSameFunctionRemovesItsListener) {
    Run(R"(
        n = 0
        function f() n = n + 1 end
        Kaltrin.Messenger.AddListener("ev", f)
        Kaltrin.Messenger.AddListener("ev", f)
        Kaltrin.Messenger.RemoveListener("ev", f)
        Kaltrin.Messenger.Broadcast("ev", nil)
        Kaltrin.Messenger.RemoveListener("ev", f)
        Kaltrin.Messenger.Broadcast("ev", nil)
    )");
    EXPECT_EQ(Run("return n").As<int>(), 1);
    EXPECT_FALSE(Messenger::eventTable().Contains("ev"));
}

TEST_F(MessengerScriptTest, ErrorsReachTheScriptWithTheirTexts) {
    auto error = [&](const std::string& code) {
        return Run("local ok, e = pcall(function() " + code + " end) return tostring(e)").As<std::string>();
    };
    EXPECT_NE(
        error("Kaltrin.Messenger.RemoveListener('x', function() end)")
            .find("Attempting to remove listener for type \"x\" but Messenger doesn't know about this event "
                  "type."),
        std::string::npos);
    EXPECT_NE(
        error("Kaltrin.Messenger.Broadcast({}, 1)").find("No matched override function Broadcast to call"),
        std::string::npos);
    // A listener's own error propagates to the broadcaster.
    Run("Kaltrin.Messenger.AddListener('bad', function() error('listener failed') end)");
    EXPECT_NE(error("Kaltrin.Messenger.Broadcast('bad', 1)").find("listener failed"), std::string::npos);
    EXPECT_THROW(Messenger::Broadcast("bad", 1), std::exception);
}

// Runs `body` on a thread with a stack of `bytes`, as small as a phone's main thread may have.
void OnStackOf(std::size_t bytes, std::function<void()> body) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* f) -> void* {
                      (*static_cast<std::function<void()>*>(f))();
                      return nullptr;
                  },
                  &body),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST_F(MessengerScriptTest, AListenerBroadcastingToItselfStopsAtTheStatedDepth) {
    OnStackOf(512 * 1024, [this] {
        Run(R"(
            function again(arg) depth = depth + 1 Kaltrin.Messenger.Broadcast("again", arg) end
            Kaltrin.Messenger.AddListener("again", again)
            function try() depth = 0 return pcall(Kaltrin.Messenger.Broadcast, "again", 1) end)");
        for (int round = 0; round < 2; ++round) {  // the second finds nothing left behind
            EXPECT_FALSE(Run("return (try())").As<bool>());
            EXPECT_EQ(Run("return depth").As<int>(), Messenger::kMaxBroadcastDepth);
            EXPECT_NE(Run("return select(2, try())")
                          .As<std::string>()
                          .find("Broadcasting message \"again\" inside " +
                                std::to_string(Messenger::kMaxBroadcastDepth) + " broadcasts"),
                      std::string::npos);
        }
        Lua::DestoryInstance();  // on the thread that made it
    });
}

TEST_F(MessengerScriptTest, TheCollectionsAreReadableAndReplaceable) {
    Run(R"(
        Kaltrin.Messenger.AddListener("a", function() end)
        Kaltrin.Messenger.permanentMessages = { "a", "b" }
    )");
    EXPECT_EQ(Messenger::permanentMessages(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Run("return type(Kaltrin.Messenger.eventTable.a)").As<std::string>(), "function");
    Run("hit = false Kaltrin.Messenger.eventTable = { z = function() hit = true end }");
    Messenger::Broadcast("z", 1);
    EXPECT_TRUE(Run("return hit").As<bool>());
    EXPECT_FALSE(Messenger::eventTable().Contains("a"));
}

}  // namespace
}  // namespace Kaltrin
