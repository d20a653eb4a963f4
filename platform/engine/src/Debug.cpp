#include <engine/Debug.h>
#include <engine/Object.h>
#include <engine/Random.h>

#include <cstdio>
#include <utility>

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

std::string Debug::ExceptionText(const std::exception& e) {
    if (auto* ce = dynamic_cast<const common::Exception*>(&e))
        return std::string(ce->KindName()) + ": " + e.what();
    return std::string("Exception: ") + e.what();
}

Debug::Sink Debug::SetSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    return std::exchange(State().sink, std::move(sink));
}

LogCapture::LogCapture() {
    previous_ = Debug::SetSink([this](LogType type, std::string_view text, const Object* context) {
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

// ---- random and screen --------------------------------------------------------------------

namespace {
struct RandomState {
    std::uint32_t s[4];
};
RandomState& Rng() {
    static RandomState r{{1, 0x6c078966u, 0x714acb3fu, 0x6ee8a8c1u}};
    return r;
}
std::uint32_t NextU32() {
    auto& r = Rng();
    std::uint32_t t = r.s[0] ^ (r.s[0] << 11);
    r.s[0] = r.s[1];
    r.s[1] = r.s[2];
    r.s[2] = r.s[3];
    r.s[3] = r.s[3] ^ (r.s[3] >> 19) ^ t ^ (t >> 8);
    return r.s[3];
}
int g_screenWidth = 1920, g_screenHeight = 1080;
}  // namespace

void Random::InitState(std::int32_t seed) {
    // Spread the seed over the four words, as a linear congruential step.
    auto& r = Rng();
    r.s[0] = static_cast<std::uint32_t>(seed);
    for (int i = 1; i < 4; ++i)
        r.s[i] = 1812433253u * (r.s[i - 1] ^ (r.s[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    if ((r.s[0] | r.s[1] | r.s[2] | r.s[3]) == 0) r.s[0] = 1;
}

float Random::value() {
    // 23 random bits over [0, 2^23 - 1], so both 0 and 1 can come out.
    return static_cast<float>(NextU32() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float Random::Range(float min, float max) {
    return min + (max - min) * value();
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(static_cast<std::int64_t>(min) + NextU32() % span);
}

int Screen::width() {
    return g_screenWidth;
}
int Screen::height() {
    return g_screenHeight;
}
void Screen::SetResolution(int width, int height) {
    if (width <= 0 || height <= 0) throw common::ArgumentOutOfRangeException("Screen size must be positive.");
    g_screenWidth = width;
    g_screenHeight = height;
}

}  // namespace engine
