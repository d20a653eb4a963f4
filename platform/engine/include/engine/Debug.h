#pragma once
// The engine's log. Everything goes to one replaceable sink; the host routes it to its own
// logger, tests capture it.
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/Reporting.h"

namespace engine {

class Object;

enum class LogType { Log, Warning, Error, Exception };

const char* LogTypeName(LogType type);

class Debug {
  public:
    // context is the object the message is about, or nullptr.
    using Sink = std::function<void(LogType type, std::string_view text, const Object* context)>;

    static void Log(std::string_view text, const Object* context = nullptr);
    static void LogWarning(std::string_view text, const Object* context = nullptr);
    static void LogError(std::string_view text, const Object* context = nullptr);
    // Written as "<KindName>: <message>", e.g. "NullReferenceException: Object reference ...".
    static void LogException(const std::exception& e, const Object* context = nullptr);
    static void Write(LogType type, std::string_view text, const Object* context);

    // Replaces the sink and returns the previous one; an empty sink restores the default (stderr).
    static Sink SetSink(Sink sink);

    static std::string ExceptionText(const std::exception& e);

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&Debug::Log>("Log");
        d.template staticMethod<&Debug::LogWarning>("LogWarning");
        d.template staticMethod<&Debug::LogError>("LogError");
    }
    static constexpr const char* kScriptName = "Engine.Debug";
};

// Records every log entry while it lives (and forwards nothing); restores the previous sink.
class LogCapture {
  public:
    struct Entry {
        LogType type;
        std::string text;
        std::string contextName;  // empty when the entry has no context
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries() const;
    std::vector<Entry> OfType(LogType type) const;
    // True when some entry of the type contains the text.
    bool Contains(LogType type, std::string_view text) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    Debug::Sink previous_;
};

// Runs `work` and writes what it throws to the error log: a std::exception as it is, anything
// else as "unknown exception in <what>", against the object that `context()` gives, asked only
// after the throw (the work may have destroyed the object it ran for).
template <class Work, class Context>
void LogWhatItThrows(std::string_view what, Work&& work, Context&& context) {
    common::RunReporting(work, [&](const std::exception* e) {
        const Object* at = context();
        if (e != nullptr) {
            Debug::LogException(*e, at);
        } else {
            Debug::LogError("unknown exception in " + std::string(what), at);
        }
    });
}

template <class Work>
void LogWhatItThrows(std::string_view what, Work&& work) {
    LogWhatItThrows(what, work, [] { return static_cast<const Object*>(nullptr); });
}

}  // namespace engine
