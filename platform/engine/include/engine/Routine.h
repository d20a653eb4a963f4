#pragma once
// Frame-stepped routines: C++20 coroutines that wait for the next frame, the end of the frame or
// a number of seconds of scaled game time. A routine runs on a behaviour (Behaviour::StartRoutine),
// its first step at once; it ends when stopped, when the behaviour is destroyed or when its scene
// object is deactivated. Pass what the routine needs as parameters: a coroutine lambda's captures
// die with the lambda object.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

// What a routine waits for; co_await one. Scripts hand these over as wait instructions.
struct WaitInstruction {
    static constexpr const char* kScriptName = "Engine.WaitInstruction";
    enum class Kind { NextFrame, EndOfFrame, Seconds };
    Kind kind = Kind::NextFrame;
    double seconds = 0;

    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> h) noexcept {
        h.promise().wait = *this;
    }
    void await_resume() const noexcept {}
};

constexpr WaitInstruction NextFrame() {
    return {WaitInstruction::Kind::NextFrame, 0};
}
constexpr WaitInstruction WaitEndOfFrame() {
    return {WaitInstruction::Kind::EndOfFrame, 0};
}
constexpr WaitInstruction WaitSeconds(double seconds) {
    return {WaitInstruction::Kind::Seconds, seconds};
}

class Routine {
  public:
    struct promise_type {
        WaitInstruction wait;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
        WaitInstruction await_transform(WaitInstruction w) noexcept { return w; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    explicit operator bool() const { return static_cast<bool>(h_); }
    // Hands the coroutine frame over to the scheduler.
    Handle Release() { return std::exchange(h_, {}); }

  private:
    Handle h_;
};

// Names a started routine, for StopRoutine. Zero names none (a routine that ended in its first step).
struct RoutineRef {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineRef a, RoutineRef b) { return a.id == b.id; }
};

}  // namespace engine
