#pragma once
// Routes the engine's own log (log, warning, error, exception, with or without a context
// object) to the host logger, so one log carries both.
namespace framework {

// Replaces the engine log's sink. Lines about a context object start with its name in
// brackets: "[Kaltrin.LuaActivity] ...". Safe to call more than once.
void InstallEngineLogSink();

}  // namespace framework
