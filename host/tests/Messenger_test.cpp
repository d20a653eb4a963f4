/*
 * Drives the message hub from native code and compares what its listeners record with exact
 * expected sequences. Recorder() makes listeners that append "tag:value" to the fixture's calls,
 * so one comparison covers order, count and arguments. The hub's state is static and shared by the
 * tests, so the fixture resets it before and after each of them. Failures are compared by
 * exception type and full text through MessageOf(). The keeper test also steps a frame on the
 * virtual clock that the reset returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "host/Messenger.h"
#include "host/MessengerHelper.h"
#include "host/ResetForTests.h"

namespace Kaltrin {
namespace {

// The message of the E that `f` throws, or "" when it throws none.
template <class E, class F>
std::string MessageOf(F f) {
    // Only an E is caught. An exception of another type leaves this function and fails the test,
    // so a matching text also proves the type.
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "";
}

class MessengerTest : public ::testing::Test {
  protected:
    void SetUp() override { clock = ResetForTests(); }
    // The recorders hold a pointer to this fixture, so they must leave the hub before the fixture
    // is destroyed.
    void TearDown() override { ResetForTests(); }

    // A listener that records its tag and argument.
    Callback Recorder(const std::string& tag) {
        // The tag is captured by copy because the parameter is gone by the time the listener runs.
        // Each call makes a handler that differs from earlier ones, even for an equal tag, while
        // copies of one Callback count as the same handler.
        return Callback([this, tag](const common::Value& v) { calls.push_back(tag + ":" + v.ToString()); });
    }
    std::vector<std::string> calls;
    std::shared_ptr<engine::VirtualClock> clock;
};

TEST_F(MessengerTest, BroadcastCallsListenersInOrderAndUnknownNamesDoNothing) {
    Messenger::AddListener("ev", Recorder("a"));
    Messenger::AddListener("ev", Recorder("b"));
    Messenger::Broadcast("ev", 0.5f);
    // A name without an entry is ignored: no exception and no record.
    Messenger::Broadcast("never", 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:0.5", "b:0.5"}));
}

TEST_F(MessengerTest, SameHandlerTwiceRemovedOnceStillCalledOnce) {
    Callback h = Recorder("h");
    Callback other = Recorder("o");
    Messenger::AddListener("ev", h);
    Messenger::AddListener("ev", other);
    Messenger::AddListener("ev", h);
    Messenger::RemoveListener("ev", h);  // the last occurrence goes
    Messenger::Broadcast("ev", "x");
    // The list was h, o, h. Removing the last h leaves h, o, whereas removing the first would have
    // given o, h.
    EXPECT_EQ(calls, (std::vector<std::string>{"h:x", "o:x"}));
}

TEST_F(MessengerTest, RemovingTheLastListenerDropsTheEntry) {
    Callback h = Recorder("h");
    Messenger::AddListener("ev", h);
    Messenger::RemoveListener("ev", h);
    // The name itself has to go. An entry left behind without a listener would make the next
    // broadcast throw instead of doing nothing.
    EXPECT_FALSE(Messenger::eventTable().Contains("ev"));
    Messenger::Broadcast("ev", 1);
    EXPECT_TRUE(calls.empty());
    // Removing a handler that is not there leaves the value as it is.
    Messenger::AddListener("ev", h);
    Messenger::RemoveListener("ev", Recorder("stranger"));
    Messenger::Broadcast("ev", 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"h:2"}));
}

TEST_F(MessengerTest, NoneListenerEntryFailsBroadcastAndRemove) {
    // An empty Callback is accepted under a new name and creates an entry that holds no listener.
    // Such a name is known to the hub, so broadcasting and removing both fail, unlike a broadcast
    // to an unknown name.
    Messenger::AddListener("ev", Callback());
    ASSERT_TRUE(Messenger::eventTable().Contains("ev"));
    EXPECT_EQ(MessageOf<Messenger::BroadcastException>([&] { Messenger::Broadcast("ev", 1); }),
              "Broadcasting message \"ev\" but listeners have a different signature than the broadcaster.");
    EXPECT_EQ(
        MessageOf<Messenger::ListenerException>([&] { Messenger::RemoveListener("ev", Recorder("h")); }),
        "Attempting to remove listener with for event type \"ev\" but current listener is null.");
}

TEST_F(MessengerTest, ListenerErrorsAndTexts) {
    EXPECT_EQ(
        MessageOf<Messenger::ListenerException>([&] { Messenger::RemoveListener("nothing", Recorder("h")); }),
        "Attempting to remove listener for type \"nothing\" but Messenger doesn't know about this event "
        "type.");
    // A listener of another type can reach the table only by replacing it.
    EventTable table;
    // The members come from an ordinary recorder and only the type name differs, so the name alone
    // decides the mismatch in the calls below.
    table.Entry("ev") = Delegate("LoadGameProgressHandler", Recorder("x").Members());
    Messenger::SetEventTable(std::move(table));
    EXPECT_EQ(MessageOf<Messenger::ListenerException>([&] { Messenger::AddListener("ev", Recorder("h")); }),
              "Attempting to add listener with inconsistent signature for event type ev. Current listeners "
              "have type LoadGameProgressHandler and listener being added has type Callback");
    EXPECT_EQ(
        MessageOf<Messenger::ListenerException>([&] { Messenger::RemoveListener("ev", Recorder("h")); }),
        "Attempting to remove listener with inconsistent signature for event type ev. Current listeners "
        "have type LoadGameProgressHandler and listener being removed has type Callback");
    EXPECT_THROW(Messenger::Broadcast("ev", 1), Messenger::BroadcastException);
    // An absent listener for a name with listeners fails in the type comparison; nothing changes.
    Messenger::Reset();
    Messenger::AddListener("ev", Recorder("h"));
    // The empty Callback has no type to compare with the listeners already there. Under a name
    // without an entry the same addition succeeds, because nothing is compared.
    EXPECT_THROW(Messenger::AddListener("ev", Callback()), common::NullReferenceException);
    EXPECT_THROW(Messenger::RemoveListener("ev", Callback()), common::NullReferenceException);
    Messenger::Broadcast("ev", 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"h:3"}));
}

TEST_F(MessengerTest, ByteIdsNameTheDecimalText) {
    Messenger::AddListener("7", Recorder("text"));
    // C++ streams treat std::uint8_t as a character, so the id must be converted as a number: 7
    // has to become "7" and not the character with code 7. Both listeners then share one entry, in
    // the order they were added.
    Messenger::AddListener(std::uint8_t{7}, Recorder("id"));
    Messenger::Broadcast(std::uint8_t{7}, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"text:x", "id:x"}));
}

TEST_F(MessengerTest, SecondListenerThrowsThirdNotCalled) {
    Messenger::AddListener("ev", Recorder("1"));
    Messenger::AddListener(
        "ev", Callback([](const common::Value&) { throw common::InvalidOperationException("boom"); }));
    Messenger::AddListener("ev", Recorder("3"));
    EXPECT_THROW(Messenger::Broadcast("ev", 0), common::InvalidOperationException);
    // The exception ends the broadcast at the second listener. What the first one did stays, and
    // the third is not reached.
    EXPECT_EQ(calls, (std::vector<std::string>{"1:0"}));
}

TEST_F(MessengerTest, ChangesDuringBroadcastApplyFromTheNextOne) {
    Callback late = Recorder("late");
    // self is declared before it is assigned so that the lambda can capture it by reference and
    // pass itself to RemoveListener. By the time the listener runs, the variable holds the
    // finished handler.
    Callback self;
    self = Callback([&](const common::Value&) {
        calls.push_back("self");
        Messenger::RemoveListener("ev", self);
        Messenger::AddListener("ev", late);
    });
    Messenger::AddListener("ev", self);
    Messenger::AddListener("ev", Recorder("b"));
    Messenger::Broadcast("ev", 1);
    Messenger::Broadcast("ev", 2);
    // The first broadcast works through the list it started with, self and b, although self has
    // already changed the table to b, late. So b still receives 1 and late does not. The second
    // broadcast uses the new list.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "b:1", "b:2", "late:2"}));
}

TEST_F(MessengerTest, CleanupKeepsPermanentNames) {
    Messenger::AddListener("A", Recorder("A"));
    Messenger::AddListener("B", Recorder("B"));
    Messenger::MarkAsPermanent("A");
    // Marking a name twice stores it twice, and the cleanup leaves the list of permanent names as
    // it is.
    Messenger::MarkAsPermanent("A");
    Messenger::Cleanup();
    Messenger::Broadcast("A", 1);
    Messenger::Broadcast("B", 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"A:1"}));
    EXPECT_EQ(Messenger::permanentMessages(), (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(Messenger::eventTable().Names(), (std::vector<std::string>{"A"}));
}

TEST_F(MessengerTest, KeeperObjectCleansWhenDisabledAndSurvivesSceneChanges) {
    Messenger::AddListener("A", Recorder("A"));
    engine::Handle<MessengerHelper> keeper = MessengerHelper::Keeper();
    ASSERT_TRUE(keeper);
    EXPECT_EQ(keeper->sceneObject()->GetName(), "Kaltrin.MessengerHelper");
    EXPECT_EQ(engine::SceneObject::Find("Kaltrin.MessengerHelper"), keeper->sceneObject());
    // Disabling the keeper triggers the cleanup. No name is marked permanent in this test, so the
    // table ends up empty.
    keeper->SetEnabled(false);
    EXPECT_EQ(Messenger::eventTable().Count(), 0u);
    // The keeper must be enabled again, or its destruction would bring no further disabling and B
    // would stay in the table.
    keeper->SetEnabled(true);
    // Quitting destroys the keeper object; its disabling cleans the hub once more.
    Messenger::AddListener("B", Recorder("B"));
    engine::FrameLoop::Quit();
    // The effects of Quit() are checked after one more frame has been stepped. The keeper handle
    // then tests false because its object is gone.
    engine::StepFrame(*clock, 0.016);
    EXPECT_FALSE(MessengerHelper::Keeper());
    EXPECT_EQ(Messenger::eventTable().Count(), 0u);
}

TEST_F(MessengerTest, PrintEventTableWritesTheTable) {
    engine::LogCapture log;
    Messenger::AddListener("ev", Recorder("h"));
    Messenger::PrintEventTable();
    auto entries = log.entries();
    // ASSERT stops the test here if the count is wrong, since the lines below index into the
    // entries. One listener name gives three entries: the heading, the name with its listener
    // type, and a closing newline.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "\t\t\t=== MESSENGER PrintEventTable ===");
    EXPECT_EQ(entries[1].text, "\t\t\tev\t\tCallback");
    EXPECT_EQ(entries[2].text, "\n");
}

}  // namespace
}  // namespace Kaltrin
