/*
 * Keeps a slider's value within its bounds. The value and range setters all end in Set, which
 * clamps, stores and optionally notifies.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "common/Errors.h"

namespace engine {

namespace {

// NaN compares false with everything, so it would slip through the clamp and never equal the
// stored value.
void RefuseNan(float value, const char* what) {
    if (std::isnan(value))
        throw common::ArgumentException(std::string("a slider's ") + what + " cannot be NaN");
}

}  // namespace

void Slider::SetMinValue(float min) {
    RefuseNan(min, "minimum");
    if (min == minValue_) return;
    minValue_ = min;
    // The stored value is clamped again: at 0.5, raising the minimum to 0.8 moves it to 0.8 and
    // notifies.
    Set(value_, true);
}

void Slider::SetMaxValue(float max) {
    RefuseNan(max, "maximum");
    if (max == maxValue_) return;
    maxValue_ = max;
    Set(value_, true);
}

void Slider::SetValue(float value) {
    Set(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

void Slider::Set(float value, bool notify) {
    RefuseNan(value, "value");
    // The lower bound wins when a scene gives a reversed range.
    float clamped = value > maxValue_ ? maxValue_ : value;
    if (clamped < minValue_) clamped = minValue_;
    if (clamped == value_) return;
    // Stored before the listeners run, so one that sets the same value again returns early.
    value_ = clamped;
    if (notify) onValueChanged_.Invoke(clamped);
}

}  // namespace engine
