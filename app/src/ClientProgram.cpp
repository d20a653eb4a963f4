#include "app/ClientProgram.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include <engine/ComponentRegistry.h>
#include <engine/Engine.h>
#include <engine/SceneManager.h>
#include <engine/ui/UIComponents.h>

#include "app/HotUpdateLayer.h"
#include "common/Errors.h"
#include "exports/ScriptExportList.h"
#include "framework/AppFolders.h"
#include "framework/EngineLogSink.h"
#include "framework/FrameworkComponents.h"
#include "framework/HostLog.h"
#include "framework/ProgramSettings.h"
#include "host/BundleSignature.h"
#include "host/GameStart.h"
#include "host/ImageTitle.h"
#include "host/LuaActivity.h"
#include "scene/SceneComponents.h"
#include "script/Budget.h"

namespace app {

namespace {

constexpr const char* kBootScene = "Boot";

// The boot scene: one object with the boot component.
class BootSceneSource final : public engine::ISceneSource {
  public:
    std::optional<engine::SceneFile> Find(const std::string& sceneName) override {
        if (sceneName != kBootScene) return std::nullopt;
        return engine::SceneFile{"boot scene",
                                 R"({"objects":[{"name":"GameStart","components":[{"type":"GameStart"}]}]})"};
    }
};

framework::LogLevel ParseLevel(const std::string& text) {
    if (text == "info") return framework::LogLevel::Info;
    if (text == "warning") return framework::LogLevel::Warning;
    if (text == "error") return framework::LogLevel::Error;
    if (text == "off") return framework::LogLevel::Off;
    throw common::ArgumentException("--log-level takes info, warning, error or off, not \"" + text + "\"");
}

// The time budget of one script call, in seconds ("0": none); a bad value keeps the default.
void ApplyScriptTimeBudget() {
    const std::optional<std::string> text =
        framework::ProgramSettings::Get(ClientProgram::kScriptTimeBudgetSetting);
    if (!text) return;
    try {
        std::size_t used = 0;
        const double seconds = std::stod(*text, &used);
        if (used != text->size() || !(seconds >= 0) || seconds > 24 * 3600)
            throw std::invalid_argument(*text);
        script::SetTimeBudget(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    } catch (const std::exception&) {
        framework::HostLog::Warning(std::string(ClientProgram::kScriptTimeBudgetSetting) + " = \"" + *text +
                                    "\" is no number of seconds; the default budget stays");
    }
}

// The memory budget of the script state, in MB ("0": none); a bad value keeps the default.
void ApplyScriptMemoryBudget() {
    const std::optional<std::string> text =
        framework::ProgramSettings::Get(ClientProgram::kScriptMemoryBudgetSetting);
    if (!text) return;
    try {
        std::size_t used = 0;
        const double megabytes = std::stod(*text, &used);
        if (used != text->size() || !(megabytes >= 0) || megabytes > 1024 * 1024)
            throw std::invalid_argument(*text);
        script::SetMemoryBudget(static_cast<std::size_t>(megabytes * 1024 * 1024));
    } catch (const std::exception&) {
        framework::HostLog::Warning(std::string(ClientProgram::kScriptMemoryBudgetSetting) + " = \"" + *text +
                                    "\" is no number of MB; the default budget stays");
    }
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw common::ArgumentException(a + " needs a value");
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--fast") {
            o.fast = true;
        } else if (a == "--seconds") {
            const std::string& v = value();
            std::size_t used = 0;
            double s = -1;
            try {
                s = std::stod(v, &used);
            } catch (const std::exception&) {
            }
            if (used != v.size() || !(s >= 0)) {
                throw common::ArgumentException("--seconds takes a number of seconds, not \"" + v + "\"");
            }
            o.seconds = s;
        } else if (a == "--log-level") {
            o.logLevel = value();
            ParseLevel(o.logLevel);
            o.logLevelGiven = true;
        } else if (a == "--allow-unsigned-bundles") {
            o.allowUnsignedBundles = true;
        } else if (a == "--data-dir") {
            o.dataDir = value();
        } else if (a == "--resource-dir") {
            o.resourceDir = value();
        } else if (a == "--settings") {
            o.settingsFile = value();
        } else if (a == "--bundle-public-key") {
            o.bundlePublicKey = value();
        } else {
            throw common::ArgumentException("unknown option \"" + a + "\" (see --help)");
        }
    }
    return o;
}

void PrintHelp(std::ostream& out) {
    out << "usage: hall_client [options]\n"
           "Boots the first game headless and runs the frame loop at 60 frames per second.\n\n"
           "  --help                    this text\n"
           "  --seconds N               stop after N seconds (default: run until Ctrl-C)\n"
           "  --fast                    virtual time: run the frames as fast as possible\n"
           "  --log-level LEVEL         info, warning, error or off (default info)\n"
           "  --data-dir DIR            the application's data folder (default ./data)\n"
           "  --resource-dir DIR        the persistent resource folder with Games/<game>/ (default "
           "./resources)\n"
           "  --settings FILE           program settings, \"key = value\" lines (default <data "
           "dir>/hall.settings)\n"
           "  --bundle-public-key HEX   Ed25519 key that bundles must be signed with (setting "
           "bundle_public_key)\n"
           "  --allow-unsigned-bundles  development only: load bundles without a signature when no key is "
           "set\n";
}

struct ClientProgram::Clocks {
    std::shared_ptr<engine::VirtualClock> virtualClock;
};

ClientProgram::ClientProgram(Options options)
    : options_(std::move(options)), clocks_(std::make_unique<Clocks>()) {}

ClientProgram::~ClientProgram() = default;

void ClientProgram::Start() {
    framework::HostLog::SetThreshold(ParseLevel(options_.logLevel));
    framework::InstallEngineLogSink();

    std::filesystem::create_directories(options_.resourceDir);
    framework::AppFolders::SetPersistentResourceFolder(options_.resourceDir);
    framework::AppFolders::SetDataFolder(options_.dataDir);

    const std::filesystem::path settings = options_.settingsFile
                                               ? std::filesystem::path(*options_.settingsFile)
                                               : std::filesystem::path(options_.dataDir) / kSettingsFileName;
    if (options_.settingsFile || std::filesystem::exists(settings))
        framework::ProgramSettings::LoadFile(settings);
    ApplyScriptTimeBudget();
    ApplyScriptMemoryBudget();
    if (options_.bundlePublicKey) {
        framework::ProgramSettings::Set(Kaltrin::BundleSignature::kPublicKeySetting,
                                        *options_.bundlePublicKey);
    }
    // Unsigned code runs only on the explicit option, which says so; never from the settings file.
    if (framework::ProgramSettings::GetOr(Kaltrin::BundleSignature::kAllowUnsignedSetting, "") == "true" &&
        !options_.allowUnsignedBundles) {
        framework::HostLog::Warning(
            "allow_unsigned_bundles in the settings file is ignored: only --allow-unsigned-bundles allows "
            "unsigned bundles");
    }
    framework::ProgramSettings::Set(Kaltrin::BundleSignature::kAllowUnsignedSetting,
                                    options_.allowUnsignedBundles ? "true" : "false");
    if (options_.allowUnsignedBundles) {
        framework::HostLog::Warning(
            "--allow-unsigned-bundles: bundles without a signature are loaded when no bundle key is set "
            "(development only)");
    }

    if (options_.fast) {
        clocks_->virtualClock = std::make_shared<engine::VirtualClock>();
        engine::Clock::Set(clocks_->virtualClock);
    } else {
        engine::Clock::Set(nullptr);
    }

    // The tracking client starts here, once the folders and settings are known.
    for (auto& hook : onStarted) hook();

    framework::RegisterFrameworkComponents();
    engine::ComponentRegistry::Register<Kaltrin::GameStart>();
    engine::ComponentRegistry::Register<Kaltrin::GameStart_Wexo>();
    engine::ComponentRegistry::Register<Kaltrin::LuaActivity>();
    engine::ComponentRegistry::Register<Kaltrin::ImageTitle>();
    engine::RegisterUIComponents();
    scene::RegisterSceneComponents();
    exports::ScriptExportList::Add();
    HotUpdateLayer::Install(options_.dataDir);
    engine::SceneManager::AddSceneSource(std::make_shared<BootSceneSource>());
    if (!engine::SceneManager::LoadSceneAsync(kBootScene)) {
        throw common::InvalidOperationException("the boot scene could not be loaded");
    }
}

void ClientProgram::Step() {
    constexpr double kFrame = 1.0 / kFramesPerSecond;
    if (clocks_->virtualClock) clocks_->virtualClock->Advance(kFrame);
    engine::FrameLoop::Step();
    elapsed_ += kFrame;
}

int ClientProgram::Run(const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    const auto frame =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kFramesPerSecond));
    auto next = Clock::now();
    while (!stop.load() && (!options_.seconds || elapsed_ + 1e-9 < *options_.seconds)) {
        Step();
        if (!options_.fast) {
            next += frame;
            std::this_thread::sleep_until(next);
        }
    }
    Quit();
    return 0;
}

void ClientProgram::Quit() {
    if (quit_) return;
    quit_ = true;
    engine::FrameLoop::Quit();
    // One more frame lets what the quit hooks destroyed go.
    engine::FrameLoop::Step();
    for (auto& hook : onQuit) hook();
    Kaltrin::Lua::DestoryInstance();
}

}  // namespace app
