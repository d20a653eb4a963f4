// tracking_collector: a loopback tracking server for tests and local runs.
//   tracking_collector [--port N] [--bind 127.0.0.1] [--mode MODE] [--chunk N]
// Port 0 takes an ephemeral port; the first line printed names the port bound. Modes: normal,
// refuse, close, garbage, long-length, short-length, split, silent. Ends cleanly on SIGTERM or SIGINT.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "collector/Collector.h"

namespace {

// lock-free, so the signal handler may read it
std::atomic<collector::Collector*> running{nullptr};

extern "C" void OnSignal(int) {
    if (collector::Collector* c = running.load()) c->RequestStop();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::puts(
            "usage: tracking_collector [--port N] [--bind 127.0.0.1] [--mode normal|refuse|close|garbage|"
            "long-length|short-length|split|silent] [--chunk N]");
        return 0;
    }
    std::string error;
    const auto options = collector::ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "tracking_collector: %s\n", error.c_str());
        return 2;
    }
    try {
        collector::Collector server(*options);
        server.Start();
        running = &server;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        std::signal(SIGPIPE, SIG_IGN);
        server.Run();
        running = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tracking_collector: %s\n", e.what());
        return 1;
    }
    return 0;
}
