/*
 * Makes the program's components known to the engine, so that a scene description can create them
 * by type name. Registration goes through one function, which has to run before the first
 * description using these classes is loaded. The FieldConverter specialization serves the same
 * registrations: it is declared ahead of them because a template must be specialized before its
 * first use.
 */
#include "exports/ExportComponents.h"

#include <functional>
#include <string>

#include "engine/ComponentRegistry.h"
#include "exports/DebugTools.h"
#include "exports/Gradients.h"
#include "exports/HallCore.h"
#include "exports/Relays.h"
#include "exports/ScrollView.h"
#include "exports/Skeleton.h"
#include "host/ImageTitle.h"
#include "host/LuaBehaviour.h"

namespace engine {

// The relays' callbacks are set by scripts: a description may name one only to leave it empty.
template <class R, class... A>
struct FieldConverter<std::function<R(A...)>> {
    static std::function<R(A...)> Read(const nlohmann::json& j, FieldContext&) {
        // A text such as "f" for onClick is reported as "expected null, found a text".
        if (!j.is_null())
            detail::ThrowField(std::string("a callback is set by scripts: expected null, found ") +
                               detail::JsonKind(j));
        return {};
    }
};

}  // namespace engine

namespace exports {

// Kaltrin.GameSession is left out on purpose: its own Instance makes it, so no scene may create
// one.
void RegisterExportComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<EventTriggerListener>();
    ComponentRegistry::Register<OnPressListener>();
    ComponentRegistry::Register<PointerClickEventPasser>();
    ComponentRegistry::Register<BackgroundProgram>();
    ComponentRegistry::Register<TextVerticalGradientTwoColor>();
    ComponentRegistry::Register<Kaltrin::EventListener>();
    ComponentRegistry::Register<Kaltrin::LuaBehaviour>();
    ComponentRegistry::Register<Kaltrin::PointerEventListener>();
    ComponentRegistry::Register<UI::ScrollView>();
    ComponentRegistry::Register<UI::UIEffectGradient>();
    ComponentRegistry::Register<Kaltrin::ImageTitle>();
    ComponentRegistry::Register<HallCore::ImageAtlas>();
    ComponentRegistry::Register<HallCore::MagicExpressSetter>();
    ComponentRegistry::Register<SkeletonKit::SkeletonView>();
    ComponentRegistry::Register<SkeletonKit::SkeletonActor>();
}

}  // namespace exports
