#include <gtest/gtest.h>

#include <vector>

#include "common/Errors.h"
#include "engine/Engine.h"
#include "framework/EngineLogSink.h"
#include "framework/LogCapture.h"
#include "framework/ResetForTests.h"

using framework::LogCapture;
using framework::LogEntry;
using framework::LogLevel;

TEST(EngineHooksTest, EngineLogsReachTheHostLogWithTheirContextName) {
    framework::ResetForTests();
    framework::InstallEngineLogSink();
    auto activity = engine::SceneObject::Create("Kaltrin.LuaActivity");
    LogCapture capture;
    engine::Debug::Log("Unload Bundle!");
    engine::Debug::LogWarning("slow frame");
    engine::Debug::LogError("boom\nLua (at lua_main)", activity.Get());
    engine::Debug::LogException(common::NullReferenceException("gone"), activity.Get());
    const std::vector<LogEntry> expected{
        {LogLevel::Info, "Unload Bundle!"},
        {LogLevel::Warning, "slow frame"},
        {LogLevel::Error, "[Kaltrin.LuaActivity] boom\nLua (at lua_main)"},
        {LogLevel::Error, "[Kaltrin.LuaActivity] NullReferenceException: gone"},
    };
    EXPECT_EQ(capture.Entries(), expected);
    // Replaces the installed sink with an empty one, so it does not stay behind when the test
    // ends.
    engine::Debug::SetSink({});
}
