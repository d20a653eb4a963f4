#pragma once
// A frame-stepped operation (scene load, bundle load). The engine steps it at the start of
// each frame; progress rises from 0 to 1 and isDone turns true at the end. A failed
// operation is done with a non-empty error text.
#include <string>

namespace engine {

class AsyncOperation {
  public:
    static constexpr const char* kScriptName = "Engine.AsyncOperation";

    virtual ~AsyncOperation() = default;
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }

    template <class D>
    static void Describe(D& d) {
        d.template property<&AsyncOperation::progress>("progress");
        d.template property<&AsyncOperation::isDone>("isDone");
    }

  protected:
    float progress_ = 0;
    bool done_ = false;
    std::string error_;
};

}  // namespace engine
