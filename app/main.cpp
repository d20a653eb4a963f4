// The headless client: see --help.
#include <csignal>
#include <iostream>

#include "app/ClientProgram.h"
#include "framework/HostLog.h"

namespace {
std::atomic<bool> interrupted{false};
extern "C" void OnSignal(int) {
    interrupted.store(true);
}
}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    try {
        options = app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "hall_client: " << e.what() << "\n";
        return 2;
    }
    if (options.help) {
        app::PrintHelp(std::cout);
        return 0;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    try {
        app::ClientProgram program(options);
        program.Start();
        return program.Run(interrupted);
    } catch (const std::exception& e) {
        framework::HostLog::Error("hall_client failed", e);
        return 1;
    }
}
