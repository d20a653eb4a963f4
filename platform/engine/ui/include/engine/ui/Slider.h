#pragma once
// A slider control: a value kept within [minValue, maxValue] and an event raised with the
// clamped value whenever the value really changes.
#include "engine/Behaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Slider : public Behaviour {
  public:
    static constexpr const char* kScriptName = "Engine.Slider";

    class SliderEvent : public UIEvent<float> {
      public:
        static constexpr const char* kScriptName = "Engine.Slider.SliderEvent";
        template <class D>
        static void Describe(D& d) {
            UIEvent<float>::Describe(d);
        }
    };

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    float value() const { return value_; }
    // Each clamps the value anew and raises onValueChanged when that changes it. A NaN is
    // refused with common::ArgumentException: it has no place in a range.
    void SetMinValue(float min);
    void SetMaxValue(float max);
    void SetValue(float value);
    void SetValueWithoutNotify(float value);

    SliderEvent& onValueChanged() { return onValueChanged_; }

    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template field<&Slider::minValue_>("m_MinValue");
        d.template field<&Slider::maxValue_>("m_MaxValue");
        d.template field<&Slider::value_>("m_Value");
        d.template property<&Slider::minValue, &Slider::SetMinValue>("minValue");
        d.template property<&Slider::maxValue, &Slider::SetMaxValue>("maxValue");
        d.template property<&Slider::value, &Slider::SetValue>("value");
        d.template method<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify");
        d.template property<&Slider::onValueChanged>("onValueChanged");
    }

  protected:
    // A scene may give a value outside its range; it is brought in silently, as on load.
    void Awake() override { Set(value_, false); }

  private:
    void Set(float value, bool notify);

    float minValue_ = 0;
    float maxValue_ = 1;
    float value_ = 0;
    SliderEvent onValueChanged_;
};

}  // namespace engine
