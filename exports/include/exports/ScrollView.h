#pragma once
// A recycling scroll list: it shows `itemCount` items of `itemSize` with `spacing` between them in
// a viewport of `viewSize`, through as many cells (the children of its object) as fit at once.
// Whenever the visible items change, each cell shown is handed with its item's index to the
// item-render event, whose listeners fill it; the scroll event reports the normalised position.
#include <memory>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/ui/UIEvent.h"
#include "script/Bridge.h"

namespace UI {

class ScrollView : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "UI.ScrollView";

    // The scroll event: the position, 0 to 1 along the scroll axis (x for horizontal lists).
    class ScrollRectEvent : public engine::UIEvent<engine::Vector2> {
      public:
        static constexpr const char* kScriptName = "UI.ScrollView.ScrollRectEvent";
        template <class D>
        static void Describe(D& d) {
            engine::UIEvent<engine::Vector2>::Describe(d);
            d.template constructor<>();
        }
    };
    // The item-render event: the item's index (0-based) and the cell that shows it.
    class ScrollRenderEvent : public engine::UIEvent<int, engine::Handle<engine::Transform>> {
      public:
        static constexpr const char* kScriptName = "UI.ScrollView.ScrollRenderEvent";
        template <class D>
        static void Describe(D& d) {
            engine::UIEvent<int, engine::Handle<engine::Transform>>::Describe(d);
            d.template constructor<>();
        }
    };

    int itemCount() const { return itemCount_; }
    // Not negative; refreshes.
    void SetItemCount(int count);
    float itemSize = 100;
    float spacing = 0;
    float viewSize = 400;
    bool vertical = true;
    // A looping list wraps around: after the last item comes the first again.
    bool loop = false;
    // Snaps the position to the nearest item's start when a scroll ends.
    bool attachSnap = false;

    // The offset of the content along the scroll axis, in the items' units.
    float scrollPosition() const { return position_; }
    void SetScrollPosition(float position);
    // A drag's step; `ended` is the end of the drag (where snapping applies).
    void ScrollBy(float delta, bool ended);
    // Scrolls so that the item starts at the viewport's start (within the scroll range).
    void ScrollTo(int index);
    // Back to the start, every cell rendered anew.
    void Reset();
    // Renders every shown cell again.
    void Refresh();

    // The item indices shown, in cell order.
    const std::vector<int>& shownItems() const { return shown_; }

    std::shared_ptr<ScrollRectEvent> onScroll() const { return onScroll_; }
    std::shared_ptr<ScrollRenderEvent> onItemRender() const { return onItemRender_; }
    // Takes the listeners of the event given.
    void SetOnScroll(const ScrollRectEvent& e) { *onScroll_ = e; }
    void SetOnItemRender(const ScrollRenderEvent& e) { *onItemRender_ = e; }

    template <class D>
    static void Describe(D& d) {
        using T = ScrollView;
        d.template base<engine::Behaviour>();
        d.template method<&T::ScrollTo>("ScrollTo");
        d.template method<&T::ScrollBy>("ScrollBy");
        d.template method<&T::Reset>("Reset");
        d.template method<&T::Refresh>("Refresh");
        d.template property<&T::itemCount, &T::SetItemCount>("itemCount");
        d.template field<&T::itemSize>("itemSize");
        d.template field<&T::spacing>("spacing");
        d.template field<&T::viewSize>("viewSize");
        d.template field<&T::vertical>("vertical");
        d.template field<&T::loop>("loop");
        d.template field<&T::attachSnap>("attachSnap");
        d.template property<&T::scrollPosition, &T::SetScrollPosition>("scrollPosition");
        d.template property<&T::shownItems>("shownItems");
        d.template property<&T::onScroll, &T::SetOnScroll>("onScroll");
        d.template property<&T::onItemRender, &T::SetOnItemRender>("onItemRender");
    }

  private:
    float Stride() const;
    float MaxPosition() const;
    // Places the cells for the current position and renders those whose item changed (all with
    // `all`).
    void Layout(bool all);
    engine::Handle<engine::Transform> Cell(int i);

    int itemCount_ = 0;
    float position_ = 0;
    std::vector<int> shown_;
    std::shared_ptr<ScrollRectEvent> onScroll_ = std::make_shared<ScrollRectEvent>();
    std::shared_ptr<ScrollRenderEvent> onItemRender_ = std::make_shared<ScrollRenderEvent>();
};

// The bridge that a script function becomes as a listener of the item-render event.
using ScriptEvent_int_Transform = script::Bridge<void(int, engine::Handle<engine::Transform>)>;

}  // namespace UI
