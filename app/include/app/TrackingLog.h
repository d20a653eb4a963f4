#pragma once
// The client program's side of the tracking client's logging: an adapter that hands its lines to
// the host logger, and the threshold the program gives it.
#include <memory>

#include "analytics/Logger.h"
#include "app/ClientProgram.h"

namespace app {

// Applies the "{0}" arguments and writes the line to the host logger: verbose and info at info,
// warnings at warning, errors and exceptions at error. Safe to call from the client's threads.
std::shared_ptr<Ostrel::ILogger> MakeHostTrackingLogger();

// EXCEPTION, unless --log-level asks for more (info → INFO, warning → WARNING, error → ERROR) or
// for silence (off → NONE).
Ostrel::EM_LOG_LEVEL TrackingLogLevel(const Options& options);

}  // namespace app
