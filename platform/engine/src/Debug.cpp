/*
 * Sends log texts to a replaceable sink, or to stderr when none is set. The logging methods tag
 * their text with a type and meet in Write, which calls the sink while holding the lock in
 * LogState. LogCapture is a sink with the lifetime of an object: its constructor swaps itself in
 * through SetSink and its destructor puts the former sink back. Captures can nest, provided that
 * the last one made is the first destroyed.
 */
#include <cstdio>
#include <utility>

#include "engine/Debug.h"
#include "engine/Object.h"

namespace engine {

namespace {
// The sink runs under the lock, so that a sink being replaced (a capture going away) is never
// called afterwards; recursive, so that a sink may log.
struct LogState {
    std::recursive_mutex mutex;
    Debug::Sink sink;
};
LogState& State() {
    static LogState s;
    return s;
}
void DefaultSink(LogType type, std::string_view text, const Object* context) {
    std::string line = std::string(LogTypeName(type)) + ": " + std::string(text);
    if (context) line += " (" + context->GetName() + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
}
}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Log:
            return "Log";
        case LogType::Warning:
            return "Warning";
        case LogType::Error:
            return "Error";
        case LogType::Exception:
            return "Exception";
    }
    return "Log";
}

void Debug::Write(LogType type, std::string_view text, const Object* context) {
    std::lock_guard lock(State().mutex);
    if (State().sink)
        State().sink(type, text, context);
    else
        DefaultSink(type, text, context);
}

void Debug::Log(std::string_view text, const Object* context) {
    Write(LogType::Log, text, context);
}
void Debug::LogWarning(std::string_view text, const Object* context) {
    Write(LogType::Warning, text, context);
}
void Debug::LogError(std::string_view text, const Object* context) {
    Write(LogType::Error, text, context);
}
void Debug::LogException(const std::exception& e, const Object* context) {
    Write(LogType::Exception, ExceptionText(e), context);
}

// An exception from outside the common hierarchy has no kind name: std::runtime_error("disk full")
// becomes "Exception: disk full".
std::string Debug::ExceptionText(const std::exception& e) {
    if (auto* ce = dynamic_cast<const common::Exception*>(&e))
        return std::string(ce->KindName()) + ": " + e.what();
    return std::string("Exception: ") + e.what();
}

// Hands back the former sink, empty if there was none; setting an empty one brings the default
// output back.
Debug::Sink Debug::SetSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    return std::exchange(State().sink, std::move(sink));
}

LogCapture::LogCapture() {
    // The former sink is not called while this one is in place. The context's name is copied now,
    // because the object may be gone by the time the entries are read.
    previous_ = Debug::SetSink([this](LogType type, std::string_view text, const Object* context) {
        // Needed besides the log lock, since the readers below take just mutex_.
        std::lock_guard lock(mutex_);
        entries_.push_back({type, std::string(text), context ? context->GetName() : std::string()});
    });
}

LogCapture::~LogCapture() {
    Debug::SetSink(std::move(previous_));
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<LogCapture::Entry> LogCapture::OfType(LogType type) const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    for (const auto& e : entries_)
        if (e.type == type) out.push_back(e);
    return out;
}

// An empty text is found in any entry, so the answer is then whether that type was logged at all.
bool LogCapture::Contains(LogType type, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
        if (e.type == type && e.text.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace engine
