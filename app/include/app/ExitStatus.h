#pragma once
// The client's exit statuses. Each cause has its own, so that a caller (a script, CI, a launcher)
// can tell why the client ended; `--help` and the README list them.
namespace app {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,      // an error the program did not foresee; the log line says which
    kExitUsage = 2,       // a bad command line
    kExitStopUnreached = 10,  // a stop request or the script time budget could not end the running
                              // script: the program ended on its own
};

}  // namespace app
