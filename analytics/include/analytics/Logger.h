#pragma once
// The tracking client's logging: the level table, the logger interface a host implements, and the
// default logger behind Common::Log that tags every text and forwards it to the host's logger.
#include <concepts>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "common/Value.h"

namespace Ostrel {

// A smaller value is more verbose. Any integer is a valid threshold.
enum class EM_LOG_LEVEL : std::int32_t {
    VERBOSE = 5,
    INFO = 10,
    WARNING = 20,
    ERROR = 30,
    EXCEPTION = 40,
    NONE = 60,
};

// What a host implements to receive the client's log output. `content` may hold "{0}"-style
// placeholders for `args`; applying them is the host's business. Calls come from several threads.
class ILogger {
  public:
    using Args = std::span<const common::Value>;

    virtual ~ILogger() = default;
    virtual void Verbose(std::string_view content, Args args) = 0;
    virtual void Info(std::string_view content, Args args) = 0;
    virtual void Warning(std::string_view content, Args args) = 0;
    virtual void Error(std::string_view content, Args args) = 0;
    virtual void Exception(std::string_view content, const std::exception& exp, Args args) = 0;

    // Call-site conveniences: Log->Info("Send| {0}", record) builds the argument array in place.
    template <class... A>
    requires(std::constructible_from<common::Value, const A&>&&...) void Verbose(std::string_view content,
                                                                                 const A&... args) {
        Forward(
            content, [&](Args a) { Verbose(content, a); }, args...);
    }
    template <class... A>
    requires(std::constructible_from<common::Value, const A&>&&...) void Info(std::string_view content,
                                                                              const A&... args) {
        Forward(
            content, [&](Args a) { Info(content, a); }, args...);
    }
    template <class... A>
    requires(std::constructible_from<common::Value, const A&>&&...) void Warning(std::string_view content,
                                                                                 const A&... args) {
        Forward(
            content, [&](Args a) { Warning(content, a); }, args...);
    }
    template <class... A>
    requires(std::constructible_from<common::Value, const A&>&&...) void Error(std::string_view content,
                                                                               const A&... args) {
        Forward(
            content, [&](Args a) { Error(content, a); }, args...);
    }
    template <class... A>
    requires(std::constructible_from<common::Value, const A&>&&...) void Exception(std::string_view content,
                                                                                   const std::exception& exp,
                                                                                   const A&... args) {
        Forward(
            content, [&](Args a) { Exception(content, exp, a); }, args...);
    }

  private:
    template <class F, class... A>
    static void Forward(std::string_view, F&& call, const A&... args) {
        if constexpr (sizeof...(A) == 0) {
            call(Args{});
        } else {
            const common::Value values[] = {common::Value(args)...};
            call(Args(values));
        }
    }
};

// The logger behind Common::Log: filters by Common::LogLevel, puts the text into "Ostrel|{0}" and
// hands it, with the arguments unapplied, to Common::ThirdLogger. Verbose goes to the host's Info.
class DefaultLogger final : public ILogger {
  public:
    constexpr DefaultLogger() = default;

    using ILogger::Error;
    using ILogger::Exception;
    using ILogger::Info;
    using ILogger::Verbose;
    using ILogger::Warning;

    void Verbose(std::string_view content, Args args) override;
    void Info(std::string_view content, Args args) override;
    void Warning(std::string_view content, Args args) override;
    void Error(std::string_view content, Args args) override;
    void Exception(std::string_view content, const std::exception& exp, Args args) override;

  private:
    std::string Tagged(std::string_view content) const;

    std::string_view TAG = "Ostrel|{0}";
};

}  // namespace Ostrel
