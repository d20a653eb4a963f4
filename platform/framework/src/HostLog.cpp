/*
 * Writes the host log through one spdlog logger whose sink is a fan-out to stderr and any attached
 * sinks. The level functions pass through a common writer that maps the level, and the logger then
 * applies its threshold. That threshold is held only as the logger's own level, so setting and
 * reading it convert between the two level types.
 */
#include "framework/HostLog.h"

#include <cxxabi.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "HostLogSinks.h"
#include "common/Errors.h"

namespace framework {

namespace {

// Off leaves the switch and reaches the final return.
spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
        case LogLevel::Off:
            break;
    }
    return spdlog::level::off;
}

struct HostLogger {
    // Must stay declared before the logger, which is initialised from it.
    std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
    spdlog::logger logger{"host", sinks};

    HostLogger() {
        sinks->add_sink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        // Set after the stderr sink is added, because the fan-out hands the pattern to the sinks
        // it holds at that moment.
        logger.set_pattern("[%H:%M:%S.%e] [%l] %v");
        logger.set_level(spdlog::level::info);
    }
};

HostLogger& Host() {
    static HostLogger host;
    return host;
}

void Write(LogLevel level, std::string_view text) {
    // The length is passed along because a view need not end in a null character. The text goes in
    // as a finished message, not a format string, so braces in it print as they are.
    Host().logger.log(ToSpd(level), spdlog::string_view_t(text.data(), text.size()));
}

std::string Demangle(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
    // the raw name is returned.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

}  // namespace

const char* LogLevelName(LogLevel level) noexcept {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        case LogLevel::Off:
            break;
    }
    return "off";
}

void HostLog::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void HostLog::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void HostLog::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void HostLog::Error(std::string_view text, const std::exception& error) {
    // Checked early so that a line below the threshold costs no type lookup or demangling.
    if (!Host().logger.should_log(spdlog::level::err)) return;
    std::string line(text);
    line += '\n';
    line += DescribeException(error);
    Write(LogLevel::Error, line);
}

void HostLog::SetThreshold(LogLevel level) {
    Host().logger.set_level(ToSpd(level));
}

LogLevel HostLog::Threshold() {
    const auto level = Host().logger.level();
    // Off is handled here because FromSpd would turn it into Info through its default case.
    return level == spdlog::level::off ? LogLevel::Off : detail::FromSpd(level);
}

std::string HostLog::DescribeException(const std::exception& error) {
    const char* kind = nullptr;
    // Declared outside the branch because kind may point into it until the text is built.
    std::string typeName;
    if (const auto* named = dynamic_cast<const common::Exception*>(&error)) {
        kind = named->KindName();
    } else {
        // Uses the dynamic type, so a std::runtime_error holding "x" gives "std::runtime_error: x"
        // even through the base reference.
        typeName = Demangle(typeid(error).name());
        kind = typeName.c_str();
    }
    std::string text(kind);
    text += ": ";
    text += error.what();
    return text;
}

void HostLog::Reset() {
    SetThreshold(LogLevel::Info);
}

namespace detail {

void AttachSink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
    Host().sinks->add_sink(sink);
}
void DetachSink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
    Host().sinks->remove_sink(sink);
}

// Spdlog has more levels than LogLevel: critical folds into Error, and trace and debug fall to
// Info.
LogLevel FromSpd(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::warn:
            return LogLevel::Warning;
        case spdlog::level::err:
        case spdlog::level::critical:
            return LogLevel::Error;
        default:
            return LogLevel::Info;
    }
}

}  // namespace detail

}  // namespace framework
