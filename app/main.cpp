// The headless client: see --help.
#include <atomic>
#include <iostream>

#include "app/ClientProgram.h"
#include "app/ExitStatus.h"
#include "app/StopGuard.h"
#include "app/TrackingLog.h"
#include "app_tracking/TrackingHost.h"
#include "framework/GuardedPrefs.h"
#include "framework/HostLog.h"

namespace {
std::atomic<bool> interrupted{false};
}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    app::tracking::TrackingOptions tracking;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        tracking = app::tracking::TakeTrackingOptions(args);
        options = app::ParseOptions(args);
    } catch (const std::exception& e) {
        std::cerr << "hall_client: " << e.what() << "\n";
        return app::kExitUsage;
    }
    if (options.help) {
        app::PrintHelp(std::cout);
        app::tracking::PrintTrackingHelp(std::cout);
        return app::kExitOk;
    }
    if (options.version) {
        app::PrintVersion(std::cout);
        return app::kExitOk;
    }
    // Ctrl-C and SIGTERM: the frame loop quits and a running script call stops; a program that has
    // not ended 1.5 s later ends on its own. Made before any other thread starts.
    app::StopGuard guard(interrupted);
    try {
        // The host application's calling order of the tracking client: set up and connect once the
        // folders are set, report the launch, close for good at quit. It outlives the program, whose
        // quit hooks refer to it.
        app::tracking::TrackingHost trackingHost(tracking, app::MakeHostTrackingLogger(),
                                                 app::TrackingLogLevel(options));
        app::ClientProgram program(options);
        program.onStarted.push_back([&] { trackingHost.Start(); });
        program.onQuit.push_back([&] { trackingHost.Quit(); });
        program.Start();
        const int status = program.Run(interrupted);
        // Within the guard's time: the store writes what it still keeps.
        framework::GuardedPrefs::Reset();
        if (program.bootFailure()) std::cerr << "hall_client: " << program.bootFailure()->line << "\n";
        return status;
    } catch (const app::StartFailure& e) {
        std::cerr << "hall_client: " << e.what() << "\n";
        return e.status();
    } catch (const std::exception& e) {
        framework::HostLog::Error("hall_client failed", e);
        return app::kExitFailed;
    }
}
