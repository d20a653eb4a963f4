// The hub as scripts use it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "HostClasses.h"
#include "engine/Engine.h"
#include "host/Lua.h"
#include "host/Messenger.h"
#include "host/ResetForTests.h"
#include "lua_fixture.h"

namespace Kaltrin {
namespace {

class MessengerScriptTest : public ::testing::Test {
  protected:
    // The classes are added after the reset and before the first Run(), whose call to Lua::Inst()
    // creates the script state when there is none.
    void SetUp() override {
        ResetForTests();
        testing::AddHostClasses();
    }
    void TearDown() override {
        // The stack check comes before the reset, while what the test left behind can still be
        // examined.
        testing::ExpectBalancedStack();
        ResetForTests();
    }
    // Successive calls use the same owner, so globals set by one chunk are there for the next. The
    // tests rely on this: a first chunk sets up listeners and counters, and later ones read them
    // back.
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
    // The script registered its second listener under the number 7, which the hub turns into the
    // name "7". The native broadcast by text therefore reaches it.
    Messenger::Broadcast("7", true);
    EXPECT_EQ(Run("return #got").As<int>(), 3);
    EXPECT_EQ(Run("return got[1]").As<std::string>(), "from script");
    EXPECT_EQ(Run("return got[2]").As<double>(), 0.5);
    EXPECT_EQ(Run("return got[3]").As<bool>(), true);
    // A table argument reaches the script listener as the same table.
    EXPECT_TRUE(Run("local t = {} Kaltrin.Messenger.Broadcast('ev', t) return got[4] == t").As<bool>());
}

TEST_F(MessengerScriptTest, TheSameFunctionRemovesItsListener) {
    // The function is handed to the hub anew in every call, so removal works only if separate
    // conversions of one script function compare equal. Two additions and one removal leave one
    // listener, and n becomes 1. The second removal empties the entry, so the last broadcast finds
    // nobody and n stays 1.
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
    // Runs the code under pcall, so that a failure comes back as a value instead of ending the
    // chunk. tostring is applied because the error may be an object and not a string.
    auto error = [&](const std::string& code) {
        return Run("local ok, e = pcall(function() " + code + " end) return tostring(e)").As<std::string>();
    };
    EXPECT_NE(
        error("Kaltrin.Messenger.RemoveListener('x', function() end)")
            .find("Attempting to remove listener for type \"x\" but Messenger doesn't know about this event "
                  "type."),
        std::string::npos);
    // A table can serve neither as a text name nor as a numeric id, so the call fails while
    // choosing an overload, before any listener is looked up.
    EXPECT_NE(
        error("Kaltrin.Messenger.Broadcast({}, 1)").find("No matched override function Broadcast to call"),
        std::string::npos);
    // A listener's own error propagates to the broadcaster.
    Run("Kaltrin.Messenger.AddListener('bad', function() error('listener failed') end)");
    EXPECT_NE(error("Kaltrin.Messenger.Broadcast('bad', 1)").find("listener failed"), std::string::npos);
    // For a native broadcaster the same script error must arrive as a C++ exception.
    EXPECT_THROW(Messenger::Broadcast("bad", 1), std::exception);
}

// Runs `body` on a thread with a stack of `bytes`, as small as a phone's main thread may have.
void OnStackOf(std::size_t bytes, std::function<void()> body) {
    // std::thread has no way to set a stack size, so the thread is made with pthreads. The ASSERT
    // macros return from the function on failure, which is why it must return void.
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    // The thread receives the address of the parameter body. That is valid because the join below
    // keeps this function from returning before the thread has finished.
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
    // Each level of the recursion passes from script through the hub and back into script, using
    // native stack every time. The hub's limit must therefore be reached before 512 KiB run out.
    // The state is also created in here, by the first Run().
    OnStackOf(512 * 1024, [this] {
        Run(R"(
            function again(arg) depth = depth + 1 Kaltrin.Messenger.Broadcast("again", arg) end
            Kaltrin.Messenger.AddListener("again", again)
            function try() depth = 0 return pcall(Kaltrin.Messenger.Broadcast, "again", 1) end)");
        for (int round = 0; round < 2; ++round) {  // the second finds nothing left behind
            EXPECT_FALSE(Run("return (try())").As<bool>());
            // try() sets depth to 0 and each permitted broadcast calls the listener once. With a
            // limit of N the listener runs N times, and the broadcast it makes from the Nth call
            // is the one refused.
            EXPECT_EQ(Run("return depth").As<int>(), Messenger::kMaxBroadcastDepth);
            // This runs the whole recursion again. select(2, ...) skips the false from pcall and
            // returns the message, which has to survive the way out through all the nested
            // listeners.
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
    // Assigning a plain script table replaces the whole event table: a disappears, and the
    // function under z becomes a listener that a native broadcast can call.
    Run("hit = false Kaltrin.Messenger.eventTable = { z = function() hit = true end }");
    Messenger::Broadcast("z", 1);
    EXPECT_TRUE(Run("return hit").As<bool>());
    EXPECT_FALSE(Messenger::eventTable().Contains("a"));
}

TEST_F(MessengerScriptTest, ScriptsChangeTheHubsOwnCollectionsInPlace) {
    // t is fetched before "added" is registered and still lists it, so it is a live view and not a
    // copy. Storing false keeps a name without a listener, while nil, used further down, removes
    // the name. The permanent list grows to direct, kept, since an assignment at #p + 1 appends.
    // Then the first entry is overwritten and kept is removed, which leaves direct2.
    Run(R"(
        hits = 0
        local t = Kaltrin.Messenger.eventTable
        t.direct = function() hits = hits + 1 end
        t.none = false
        Kaltrin.Messenger.AddListener("added", function() end)
        keys = table.concat(t:Keys(), ",")
        count = #t
        local p = Kaltrin.Messenger.permanentMessages
        p:Add("direct")
        p[#p + 1] = "kept"
        p[1] = "direct2"
        p:Remove("kept")
    )");
    Messenger::Broadcast("direct", 1);
    EXPECT_EQ(Run("return hits").As<int>(), 1);
    // The keys come back in the order in which they were added.
    EXPECT_EQ(Run("return keys").As<std::string>(), "direct,none,added");
    EXPECT_EQ(Run("return count").As<int>(), 3);
    ASSERT_NE(Messenger::eventTable().Find("none"), nullptr);
    EXPECT_TRUE(Messenger::eventTable().Find("none")->IsNone());
    EXPECT_EQ(Messenger::permanentMessages(), (std::vector<std::string>{"direct2"}));
    // A change on the native side shows through the same script object.
    Messenger::permanentMessages().push_back("native");
    Run("local t = Kaltrin.Messenger.eventTable t.direct = nil");
    EXPECT_EQ(Run("return Kaltrin.Messenger.permanentMessages[2]").As<std::string>(), "native");
    EXPECT_FALSE(Messenger::eventTable().Contains("direct"));
    EXPECT_TRUE(Run("return Kaltrin.Messenger.eventTable:ContainsKey('added')").As<bool>());
    // Assigning the view to itself keeps the collections as they are.
    Run("Kaltrin.Messenger.eventTable = Kaltrin.Messenger.eventTable "
        "Kaltrin.Messenger.permanentMessages = Kaltrin.Messenger.permanentMessages");
    // With direct removed, none and added remain in the event table, and direct2 and native in the
    // list. An assignment that cleared the target before copying from the view would leave both at
    // 0.
    EXPECT_EQ(Messenger::eventTable().Count(), 2u);
    EXPECT_EQ(Messenger::permanentMessages().size(), 2u);
    auto error = [&](const std::string& code) {
        return Run("local ok, e = pcall(function() " + code + " end) return tostring(e)").As<std::string>();
    };
    EXPECT_NE(error("Kaltrin.Messenger.eventTable.x = 5").find("an event table entry is a listener function"),
              std::string::npos);
    // The list holds two entries, so index 3 would append, but 9 would leave a gap and is refused.
    EXPECT_NE(error("Kaltrin.Messenger.permanentMessages[9] = 'x'").find("outside the bounds"),
              std::string::npos);
}

TEST_F(MessengerScriptTest, TheSignatureExceptionIsAnObjectWithItsMessage) {
    // The call returns the exception without throwing it, so the script can read its Message.
    // tostring puts the type name in front of the same text.
    EXPECT_EQ(
        Run("return Kaltrin.Messenger.CreateBroadcastSignatureException('ev').Message").As<std::string>(),
        "Broadcasting message \"ev\" but listeners have a different signature than the broadcaster.");
    EXPECT_EQ(
        Run("return tostring(Kaltrin.Messenger.CreateBroadcastSignatureException('ev'))").As<std::string>(),
        "BroadcastException: Broadcasting message \"ev\" but listeners have a different signature than the "
        "broadcaster.");
    EXPECT_EQ(Run("return type(Kaltrin.Messenger.CreateBroadcastSignatureException('ev'))").As<std::string>(),
              "userdata");
}

}  // namespace
}  // namespace Kaltrin
