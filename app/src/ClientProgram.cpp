/*
 * Turns the command line and the settings file into a running client, boots the first scene and
 * drives the frame loop to its end. ParseOptions comes first, as Start takes its folders, log
 * level and clock from the parsed options; Start ends by asking for the boot scene, and Run then
 * steps frames until a stop request, a boot failure or the time limit, and quits. The boot's
 * outcome comes in through a listener on the game load results, which fills bootFailure_; that
 * ends the loop and decides the status Run returns. Trouble before the loop leaves as an exception
 * instead.
 */
#include "app/ClientProgram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <numeric>
#include <thread>

#include "app/ExitStatus.h"
#include "app/HotUpdateLayer.h"
#include "app/Version.h"
#include "common/Errors.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "engine/ui/UIComponents.h"
#include "exports/Api.h"
#include "exports/ExportComponents.h"
#include "exports/ScriptExportList.h"
#include "framework/AppFolders.h"
#include "framework/EngineLogSink.h"
#include "framework/FrameworkComponents.h"
#include "framework/HostLog.h"
#include "framework/ProgramSettings.h"
#include "host/BundleLoader.h"
#include "host/BundleSignature.h"
#include "host/GameLoadResult.h"
#include "host/GameStart.h"
#include "host/LuaActivity.h"
#include "scene/SceneComponents.h"
#include "script/Budget.h"

namespace app {

namespace {

constexpr const char* kBootScene = "Boot";

// The boot scene: one object with the boot component.
class BootSceneSource final : public engine::ISceneSource {
  public:
    // Answers for the boot scene's name alone. The scene text is built in, so the boot needs no
    // scene file on disk; its component type must match a name registered before the load.
    std::optional<engine::SceneFile> Find(const std::string& sceneName) override {
        if (sceneName != kBootScene) return std::nullopt;
        return engine::SceneFile{"boot scene",
                                 R"({"objects":[{"name":"GameStart","components":[{"type":"GameStart"}]}]})"};
    }
};

// The match is exact, so "Info" throws as well. ParseOptions calls this only for the throw, Start
// for the level.
framework::LogLevel ParseLevel(const std::string& text) {
    if (text == "info") return framework::LogLevel::Info;
    if (text == "warning") return framework::LogLevel::Warning;
    if (text == "error") return framework::LogLevel::Error;
    if (text == "off") return framework::LogLevel::Off;
    throw common::ArgumentException("--log-level takes info, warning, error or off, not \"" + text + "\"");
}

// The number that the whole of `text` spells, when it is finite and from 0 to `max`.
std::optional<double> ParseAmount(const std::string& text, double max) {
    std::size_t used = 0;
    // Stays -1 when stod throws, so a text without a number ("", "abc") or one out of range
    // ("1e400") is refused by the range check.
    double value = -1;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
    }
    // stod stops at the first letter it cannot use: "12ab" gives 12 with 2 of 4 letters used and
    // is refused. It also reads "inf" and "nan"; a nan would pass both range comparisons, hence
    // the isfinite test.
    if (used != text.size() || !std::isfinite(value) || value < 0 || value > max) return std::nullopt;
    return value;
}

// A setting that is a number of `unit`s from 0 to `max` (a whole number where `whole` says so).
// A value that is not is said on the log and gives nothing: the default stays.
std::optional<double> NumberSetting(const char* key, std::string_view unit, double max, bool whole = false) {
    const std::optional<std::string> text = framework::ProgramSettings::Get(key);
    // A key that is not set is no mistake, so it gives nothing without a warning.
    if (!text) return std::nullopt;
    const std::optional<double> value = ParseAmount(*text, max);
    // With `whole`, "1.5" falls through to the warning while "1e3" passes, since the value counts
    // and not its spelling.
    if (value && (!whole || *value == std::floor(*value))) return value;
    framework::HostLog::Warning(std::string(key) + " = \"" + *text + "\" is no number of " +
                                std::string(unit) + "; the default budget stays");
    return std::nullopt;
}

// The time budget of one script call, in seconds ("0": none).
void ApplyScriptTimeBudget() {
    // At most one day. "2.5" becomes 2500 ms; fractions of a millisecond are cut off.
    if (const auto seconds = NumberSetting(ClientProgram::kScriptTimeBudgetSetting, "seconds", 24 * 3600))
        script::SetTimeBudget(std::chrono::milliseconds(static_cast<long long>(*seconds * 1000)));
}

// The total of bytes that scripts may write through file packing in one run.
void ApplyPackWriteBudget() {
    // A double holds every whole number up to 2^53 exactly, so within this limit the conversion to
    // an integer loses nothing.
    if (const auto bytes = NumberSetting(Kaltrin::Utils::kWriteBudgetSetting, "bytes", 0x1p53, true))
        Kaltrin::Utils::SetWriteBudget(static_cast<std::uint64_t>(*bytes));
}

// The memory budget of the script state, in MB ("0": none).
void ApplyScriptMemoryBudget() {
    // Fractions are allowed here: "0.5" gives 524288 bytes. The upper limit of 1048576 MB comes to
    // 2^40 bytes.
    if (const auto megabytes = NumberSetting(ClientProgram::kScriptMemoryBudgetSetting, "MB", 1024 * 1024))
        script::SetMemoryBudget(static_cast<std::size_t>(*megabytes * 1024 * 1024));
}

// Every key that the program and its layers read from the settings file; "web_url." begins a
// family of keys, one for each web address name. A layer that reads a new setting adds it here.
constexpr std::string_view kSettingsKeys[] = {
    Kaltrin::BundleSignature::kPublicKeySetting,
    Kaltrin::BundleSignature::kAllowUnsignedSetting,
    Kaltrin::BundleLoader::kMaxBundleBytesSetting,
    Kaltrin::BundleLoader::kMaxEntryBytesSetting,
    ClientProgram::kScriptTimeBudgetSetting,
    ClientProgram::kScriptMemoryBudgetSetting,
    Kaltrin::Utils::kWriteBudgetSetting,
    framework::kSettingsStoreSecretSetting,
    framework::kChannelSetting,
    "pay_channel",
    "web_url.",
};

bool IsKnownSettingsKey(std::string_view key) {
    return std::any_of(std::begin(kSettingsKeys), std::end(kSettingsKeys), [&](std::string_view known) {
        // A known key that ends in a dot stands for its family and needs at least one more letter:
        // "web_url.x" is known, "web_url." and "web_url" are not. Other keys must match in full.
        return known.ends_with('.') ? key.size() > known.size() && key.starts_with(known) : key == known;
    });
}

// Keys in messages and comparisons are cut to this many letters: a line of the file may be long.
constexpr std::size_t kKeyShown = 64;

// The least number of letters to insert, remove or replace to turn `a` into `b`, kept in a single
// row over the prefixes of `b`. For "ab" and "b" the row goes from 0 1 to 1 1 to 2 1, and its last
// cell gives 1.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    // Turning an empty prefix of `a` into the first j letters of `b` takes j insertions.
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The cell still holds the previous row's value; it is saved before being overwritten
            // because the next column needs it as its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Reads the settings file; an unknown key is warned about with the nearest known one.
void LoadSettingsFile(const std::filesystem::path& file) {
    std::vector<framework::ProgramSettings::FileKey> keys;
    try {
        keys = framework::ProgramSettings::LoadFile(file);
    } catch (const common::Exception& e) {
        // Gives the failure the settings status; as a plain exception it would reach main's
        // general handler and end with kExitFailed.
        throw StartFailure(kExitSettings, e.what());
    }
    // An unknown key only warns and the start goes on, so a misspelt setting shows up in the log
    // and not in the exit status.
    for (const auto& [key, line] : keys) {
        if (IsKnownSettingsKey(key)) continue;
        framework::HostLog::Warning("settings file " + file.string() + ", line " + std::to_string(line) +
                                    ": unknown key \"" + key.substr(0, kKeyShown) +
                                    "\"; the nearest known key is \"" + NearestSettingsKey(key) + "\"");
    }
}

double ParseSeconds(const std::string& text) {
    // The largest double as the limit leaves just the tests for a finite number that is not
    // negative. "0" is valid: Run then goes straight to Quit.
    const std::optional<double> seconds = ParseAmount(text, std::numeric_limits<double>::max());
    if (!seconds)
        throw common::ArgumentException("--seconds takes a finite number of seconds, not \"" + text + "\"");
    return *seconds;
}

std::string FirstLine(const std::string& text) {
    // Without a line break find gives npos and substr returns the whole text. The cut keeps a boot
    // failure to the single line that main prints.
    return text.substr(0, text.find('\n'));
}

// The boot's failure for the end of its game load; nothing when the entry script started.
std::optional<BootFailure> BootFailureOf(Kaltrin::GameLoadResult result, const std::string& why) {
    using Kaltrin::GameLoadResult;
    const std::string said = "the game did not start: ";
    // There is no default label, so a compiler can warn about a result without a case; a value
    // outside the list gets the general failure status below.
    switch (result) {
        case GameLoadResult::Started:
            return std::nullopt;
        case GameLoadResult::BundleMissing:
            return BootFailure{kExitBundleMissing, said + "its bundle is missing: " + FirstLine(why)};
        case GameLoadResult::BundleKey:
            return BootFailure{kExitBundleKey, said + "no usable bundle key: " + FirstLine(why)};
        case GameLoadResult::BundleRefused:
            return BootFailure{kExitBundleRefused, said + "its bundle was refused: " + FirstLine(why)};
        case GameLoadResult::SceneFailed:
            return BootFailure{kExitSceneFailed, said + "its scene did not load: " + FirstLine(why)};
        case GameLoadResult::EntryFailed:
            return BootFailure{kExitEntryFailed, said + "its entry script failed: " + FirstLine(why)};
    }
    return BootFailure{kExitFailed, said + FirstLine(why)};
}

}  // namespace

std::string NearestSettingsKey(std::string_view key) {
    // Bounds the work: the comparison with each known key takes at most 64 rows, however long the
    // key in the file is.
    key = key.substr(0, kKeyShown);
    std::string_view nearest;
    std::size_t best = SIZE_MAX;
    for (std::string_view known : kSettingsKeys) {
        const std::size_t distance = EditDistance(key, known);
        // Strictly less, so on a tie the key listed earlier wins. A family is compared by its
        // beginning alone: "web_url" is one insertion away from "web_url.".
        if (distance < best) {
            best = distance;
            nearest = known;
        }
    }
    return std::string(nearest);
}

// Reads the arguments from left to right and throws at the first one it cannot take. A value
// option given twice keeps its last value.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "--name=value" is "--name value".
        const std::size_t eq = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        // The split is at the first "=", so "--settings=a=b" names the file "a=b". Without one, eq
        // is npos and the name is the whole argument; "-h=1" is not split and ends as an unknown
        // option.
        const std::string name = arg.substr(0, eq);
        // "--data-dir=" gives an empty value, which is different from no value: the next argument
        // is then not taken.
        const std::optional<std::string> given =
            eq == std::string::npos ? std::nullopt : std::optional<std::string>(arg.substr(eq + 1));
        // Taking the next argument moves `i` past it, so the loop does not read it as an option.
        // Each branch may therefore call this only once. Whatever follows is taken, even if it
        // begins with "--".
        auto value = [&]() -> std::string {
            if (given) return *given;
            if (i + 1 >= args.size()) throw common::ArgumentException(name + " needs a value");
            return args[++i];
        };
        auto flag = [&] {
            if (given) throw common::ArgumentException(name + " takes no value");
            return true;
        };
        if (name == "--help" || name == "-h") {
            o.help = flag();
        } else if (name == "--version") {
            o.version = flag();
        } else if (name == "--fast") {
            o.fast = flag();
        } else if (name == "--seconds") {
            o.seconds = ParseSeconds(value());
        } else if (name == "--log-level") {
            o.logLevel = value();
            // Called for its check alone, so that a wrong level is a usage error; the text is kept
            // and Start parses it again.
            ParseLevel(o.logLevel);
            o.logLevelGiven = true;
        } else if (name == "--allow-unsigned-bundles") {
            o.allowUnsignedBundles = flag();
        } else if (name == "--data-dir") {
            o.dataDir = value();
        } else if (name == "--resource-dir") {
            o.resourceDir = value();
        } else if (name == "--settings") {
            o.settingsFile = value();
        } else if (name == "--bundle-public-key") {
            o.bundlePublicKey = value();
            // Checked while the command line is read, so a malformed key ends with the usage
            // status before anything starts. The option keeps the text, not the decoded bytes.
            const auto key = Kaltrin::BundleSignature::FromHex(*o.bundlePublicKey);
            if (!key || key->size() != Kaltrin::BundleSignature::kKeySize)
                throw common::ArgumentException(
                    "--bundle-public-key takes an Ed25519 public key of 64 hexadecimal digits");
        } else {
            throw common::ArgumentException("unknown option \"" + name + "\" (see --help)");
        }
    }
    return o;
}

namespace {

// One line of the help, broken at spaces before kHelpWidth; the rest indented under its text.
void PrintWrapped(std::ostream& out, std::string_view line) {
    constexpr std::size_t kHelpWidth = 96;
    constexpr std::string_view kIndent = "      ";
    std::string_view prefix;
    // The prefix counts towards the width: the first line may hold 96 letters, later ones 90 after
    // the six spaces.
    while (prefix.size() + line.size() > kHelpWidth) {
        const std::size_t cut = line.rfind(' ', kHelpWidth - prefix.size());
        // With no space to break at, the rest goes out as one long line; a word is not cut.
        if (cut == std::string_view::npos || cut == 0) break;
        out << prefix << line.substr(0, cut) << "\n";
        // Drops the space at the break too, so the next line starts with its word right after the
        // indent.
        line.remove_prefix(cut + 1);
        prefix = kIndent;
    }
    out << prefix << line << "\n";
}

}  // namespace

void PrintHelp(std::ostream& out) {
    out << "usage: hall_client [options]\n"
           "Boots the first game headless and runs the frame loop at 60 frames per second.\n"
           "Options take their value as \"--name value\" or \"--name=value\".\n\n"
           "  --help                    this text\n"
           "  --version                 the client's version\n"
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
           "set\n"
           "Exit status:\n";
    for (const ExitStatusMeaning& e : kExitStatusMeanings) {
        // The heading goes before the row with this status, so the boot failures must stand
        // together in the table with this one first.
        if (e.status == kExitBootFirst)
            out << "  The boot did not reach the start of the game's entry script:\n";
        std::string code = std::to_string(e.status);
        // Pads the status to four columns: "2" and "10" both put their meaning at column six,
        // which is also the indent of the wrapped lines.
        code.resize(4, ' ');
        PrintWrapped(out, "  " + code + e.meaning);
    }
}

void PrintVersion(std::ostream& out) {
    out << "hall_client " << kVersion << "\n";
}

// Empty unless --fast is given; Step takes that as the sign of real time. The type must be
// complete where the destructor is defined, since the unique_ptr deletes it there.
struct ClientProgram::Clocks {
    std::shared_ptr<engine::VirtualClock> virtualClock;
};

ClientProgram::ClientProgram(Options options)
    : options_(std::move(options)), clocks_(std::make_unique<Clocks>()) {}

ClientProgram::~ClientProgram() {
    // The listener installed by Start holds `this`; a load that ends after the program is gone
    // must not reach it.
    Kaltrin::GameLoadResults::Listen(nullptr);
}

void ClientProgram::Start() {
    // Comes first so that the warnings further down already obey --log-level.
    framework::HostLog::SetThreshold(ParseLevel(options_.logLevel));
    framework::InstallEngineLogSink();

    std::filesystem::create_directories(options_.resourceDir);
    framework::AppFolders::SetPersistentResourceFolder(options_.resourceDir);
    framework::AppFolders::SetDataFolder(options_.dataDir);

    const std::filesystem::path settings = options_.settingsFile
                                               ? std::filesystem::path(*options_.settingsFile)
                                               : std::filesystem::path(options_.dataDir) / kSettingsFileName;
    // A file named by --settings is read even if it does not exist, so that a wrong path is not
    // passed over in silence; the default file may be absent.
    if (options_.settingsFile || std::filesystem::exists(settings)) LoadSettingsFile(settings);
    // The budgets are read from the program settings, so they follow the settings file.
    ApplyScriptTimeBudget();
    ApplyPackWriteBudget();
    ApplyScriptMemoryBudget();
    // Set after the file is loaded, so the command line's key replaces the file's.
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
    // Overwrites what the file said, so that later readers see the option alone. It must follow
    // the check above, which still needs the file's value.
    framework::ProgramSettings::Set(Kaltrin::BundleSignature::kAllowUnsignedSetting,
                                    options_.allowUnsignedBundles ? "true" : "false");
    if (options_.allowUnsignedBundles) {
        framework::HostLog::Warning(
            "--allow-unsigned-bundles: bundles without a signature are loaded when no bundle key is set "
            "(development only)");
    }

    if (options_.fast) {
        // The same clock is kept in clocks_, where Step moves it on, and handed to the engine,
        // which reads it.
        clocks_->virtualClock = std::make_shared<engine::VirtualClock>();
        engine::Clock::Set(clocks_->virtualClock);
    } else {
        engine::Clock::Set(nullptr);
    }

    // The tracking client starts here, once the folders and settings are known.
    for (auto& hook : onStarted) hook();

    // Scene texts name their components by type, as the boot scene does with "GameStart", so the
    // types are registered before that scene is loaded.
    framework::RegisterFrameworkComponents();
    engine::ComponentRegistry::Register<Kaltrin::GameStart>();
    engine::ComponentRegistry::Register<Kaltrin::GameStart_Wexo>();
    engine::ComponentRegistry::Register<Kaltrin::LuaActivity>();
    engine::RegisterUIComponents();
    scene::RegisterSceneComponents();
    exports::RegisterExportComponents();
    exports::ScriptExportList::Add();
    HotUpdateLayer::Install(options_.dataDir);
    // The first game load that ends is the boot's: it reaches the entry script's start or fails.
    Kaltrin::GameLoadResults::Listen([this](Kaltrin::GameLoadResult result, const std::string& why) {
        // Later loads are ignored, failed ones too: once the boot has ended, another game's
        // failure does not end the client.
        if (bootEnded_) return;
        bootEnded_ = true;
        bootFailure_ = BootFailureOf(result, why);
    });
    engine::SceneManager::AddSceneSource(std::make_shared<BootSceneSource>());
    // The listener and the scene source are in place by now, so even a load that ends at once is
    // found and heard.
    if (!engine::SceneManager::LoadSceneAsync(kBootScene)) {
        throw common::InvalidOperationException("the boot scene could not be loaded");
    }
}

void ClientProgram::Step() {
    constexpr double kFrame = 1.0 / kFramesPerSecond;
    // Moved on before the frame, so the frame already sees its own time.
    if (clocks_->virtualClock) clocks_->virtualClock->Advance(kFrame);
    engine::FrameLoop::Step();
    // Counts frames and not measured time, so --seconds 3 means 180 frames in both modes, however
    // long they take.
    elapsed_ += kFrame;
}

int ClientProgram::Run(const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    const auto frame =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kFramesPerSecond));
    auto next = Clock::now();
    // The sum of many sixtieths can end a hair below the limit; the 1e-9 keeps that rounding from
    // adding a frame.
    while (!stop.load() && !bootFailure_ && (!options_.seconds || elapsed_ + 1e-9 < *options_.seconds)) {
        Step();
        if (!options_.fast) {
            // The target moves by one fixed step from the last target, not from now. After a frame
            // of 40 ms the next ones run without sleeping until the loop has caught up.
            next += frame;
            std::this_thread::sleep_until(next);
        }
    }
    Quit();
    // Read after Quit, which still runs a frame: a boot failure reported in that frame also gives
    // its status.
    return bootFailure_ ? bootFailure_->status : kExitOk;
}

void ClientProgram::Quit() {
    if (quit_) return;
    // Set before the work, so a second call, even one made from a quit hook, returns at once.
    quit_ = true;
    engine::FrameLoop::Quit();
    // One more frame lets what the quit hooks destroyed go.
    engine::FrameLoop::Step();
    for (auto& hook : onQuit) hook();
    // Closed last, after the final frame and the quit hooks, so that the script state is still
    // there while they run.
    Kaltrin::Lua::DestoryInstance();
}

}  // namespace app
