#pragma once
// The client program: sets the folders and settings, installs the hot-update stand-in, creates the
// boot scene with its boot component and runs the frame loop at 60 frames per second, in real
// time or in virtual time, for a number of seconds or until interrupted.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Options {
    bool help = false;
    bool version = false;
    bool fast = false;
    std::optional<double> seconds;  // none: until interrupted
    std::string logLevel = "info";
    bool logLevelGiven = false;  // --log-level was on the command line
    bool allowUnsignedBundles = false;
    std::string dataDir = "data";
    std::string resourceDir = "resources";
    std::optional<std::string> settingsFile;     // default <data dir>/hall.settings
    std::optional<std::string> bundlePublicKey;  // checked: 64 hex digits
};

// Options are "--name value" or "--name=value". Throws common::ArgumentException naming the bad
// option.
Options ParseOptions(const std::vector<std::string>& args);
// The options and the exit statuses.
void PrintHelp(std::ostream& out);
// "hall_client <the project's version>".
void PrintVersion(std::ostream& out);

// A start that cannot go on for a cause of its own: its exit status and its one line.
class StartFailure : public std::runtime_error {
  public:
    StartFailure(int status, const std::string& line) : std::runtime_error(line), status_(status) {}
    int status() const { return status_; }

  private:
    int status_;
};

// A boot that did not reach the start of the game's entry script.
struct BootFailure {
    int status = 0;
    std::string line;  // what went wrong, one line
};

// Among the known keys of the settings file, the one nearest to `key` (fewest letters to add,
// drop or change).
std::string NearestSettingsKey(std::string_view key);

class ClientProgram {
  public:
    static constexpr int kFramesPerSecond = 60;
    static constexpr const char* kSettingsFileName = "hall.settings";
    // The settings file's entry for the time budget of one script call, in seconds.
    static constexpr const char* kScriptTimeBudgetSetting = "script_time_budget";
    // The settings file's entry for the memory budget of the script state, in MB (2^20 bytes).
    static constexpr const char* kScriptMemoryBudgetSetting = "script_memory_budget";

    explicit ClientProgram(Options options);
    ~ClientProgram();

    // Start hooks run once the folders and settings are set, before the boot scene loads; quit
    // hooks at exit, after the engine's quit. The tracking client starts and closes here.
    std::vector<std::function<void()>> onStarted;
    std::vector<std::function<void()>> onQuit;

    // Sets everything up and loads the boot scene; throws on bad folders, StartFailure for a
    // settings file that cannot be read.
    void Start();
    // One frame of the loop.
    void Step();
    // Runs until the time is up, `stop` turns true or the boot fails, then quits. Returns the exit
    // status: kExitOk, or the boot failure's.
    int Run(const std::atomic<bool>& stop);
    // The application quit: engine quit hooks, then the program's own.
    void Quit();

    double elapsed() const { return elapsed_; }
    // Set once the boot has failed; nothing while it runs or once the entry script has started.
    const std::optional<BootFailure>& bootFailure() const { return bootFailure_; }

  private:
    Options options_;
    double elapsed_ = 0;
    bool quit_ = false;
    bool bootEnded_ = false;
    std::optional<BootFailure> bootFailure_;
    struct Clocks;
    std::unique_ptr<Clocks> clocks_;
};

}  // namespace app
