/*
 * Keeps the value inside the range and announces changes. The setters end in Set, which clamps,
 * stores and then notifies, so a listener already reads the new value; moving a bound clamps again
 * and may notify too.
 */
#include "engine/ui/Slider.h"

#include <common/Errors.h>

#include <cmath>

namespace engine {

namespace {

// NaN compares false with everything, so it would slip through the clamping.
void RefuseNan(float value, const char* what) {
    if (std::isnan(value))
        throw common::ArgumentException(std::string("a slider's ") + what + " cannot be NaN");
}

}  // namespace

void Slider::SetMinValue(float min) {
    RefuseNan(min, "minimum");
    if (min == m_MinValue) return;
    m_MinValue = min;
    Set(m_Value, true);
}

void Slider::SetMaxValue(float max) {
    RefuseNan(max, "maximum");
    if (max == m_MaxValue) return;
    m_MaxValue = max;
    Set(m_Value, true);
}

void Slider::SetValue(float value) {
    Set(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

// With a range of 0 to 10, 12 becomes 10; with minimum 5 and maximum 1, 3 becomes 1 and then 5.
void Slider::Set(float value, bool notify) {
    RefuseNan(value, "value");
    // The lower bound wins when a scene gives a reversed range.
    float clamped = value > m_MaxValue ? m_MaxValue : value;
    if (clamped < m_MinValue) clamped = m_MinValue;
    if (clamped == m_Value) return;
    m_Value = clamped;
    if (notify) m_OnValueChanged.Invoke(clamped);
}

}  // namespace engine
