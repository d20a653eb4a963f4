#pragma once
// The client program: sets the folders and settings, installs the hot-update stand-in, creates the
// boot scene with its boot component and runs the frame loop at 60 frames per second, in real
// time or in virtual time, for a number of seconds or until interrupted.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool help = false;
    bool fast = false;
    std::optional<double> seconds;  // none: until interrupted
    std::string logLevel = "info";
    bool logLevelGiven = false;  // --log-level was on the command line
    bool allowUnsignedBundles = false;
    std::string dataDir = "data";
    std::string resourceDir = "resources";
    std::optional<std::string> settingsFile;  // default <data dir>/hall.settings
    std::optional<std::string> bundlePublicKey;
};

// Throws common::ArgumentException naming the bad option.
Options ParseOptions(const std::vector<std::string>& args);
void PrintHelp(std::ostream& out);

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

    // Sets everything up and loads the boot scene; throws on bad folders or settings.
    void Start();
    // One frame of the loop.
    void Step();
    // Runs until the time is up or `stop` turns true, then quits. Returns the exit code.
    int Run(const std::atomic<bool>& stop);
    // The application quit: engine quit hooks, then the program's own.
    void Quit();

    double elapsed() const { return elapsed_; }

  private:
    Options options_;
    double elapsed_ = 0;
    bool quit_ = false;
    struct Clocks;
    std::unique_ptr<Clocks> clocks_;
};

}  // namespace app
