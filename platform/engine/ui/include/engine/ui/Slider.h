#pragma once
// A slider control: a value kept within [minValue, maxValue] and an event raised with the
// clamped value whenever the value really changes.
#include <engine/Behaviour.h>
#include <engine/ui/UIEvent.h>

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

    float minValue() const { return m_MinValue; }
    float maxValue() const { return m_MaxValue; }
    float value() const { return m_Value; }
    // Each clamps the value anew and raises onValueChanged when that changes it. A NaN is
    // refused with common::ArgumentException: it has no place in a range.
    void SetMinValue(float min);
    void SetMaxValue(float max);
    void SetValue(float value);
    void SetValueWithoutNotify(float value);

    SliderEvent& onValueChanged() { return m_OnValueChanged; }

    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.field("m_MinValue", &Slider::m_MinValue);
        d.field("m_MaxValue", &Slider::m_MaxValue);
        d.field("m_Value", &Slider::m_Value);
        d.property("minValue", &Slider::minValue, &Slider::SetMinValue);
        d.property("maxValue", &Slider::maxValue, &Slider::SetMaxValue);
        d.property("value", &Slider::value, &Slider::SetValue);
        d.method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
        d.property("onValueChanged", &Slider::onValueChanged);
    }

  protected:
    // A scene may give a value outside its range; it is brought in silently, as on load.
    void Awake() override { Set(m_Value, false); }

  private:
    void Set(float value, bool notify);

    float m_MinValue = 0;
    float m_MaxValue = 1;
    float m_Value = 0;
    SliderEvent m_OnValueChanged;
};

}  // namespace engine
