#pragma once
// Internal: extra sinks (the test capture) hang off the host logger's fan-out.
#include <spdlog/common.h>
#include <spdlog/sinks/sink.h>

#include <memory>

#include "framework/HostLog.h"

namespace framework::detail {

void AttachSink(const std::shared_ptr<spdlog::sinks::sink>& sink);
void DetachSink(const std::shared_ptr<spdlog::sinks::sink>& sink);
LogLevel FromSpd(spdlog::level::level_enum level);

}  // namespace framework::detail
