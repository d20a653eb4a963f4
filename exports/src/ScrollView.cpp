/*
 * Shows a long list through a few reused child cells. A change of position goes through
 * SetScrollPosition, which wraps or clamps it, lays the cells out and then raises the scroll
 * event. Layout works out which items overlap the viewport, places one cell for each and asks the
 * render listener to fill those whose item changed. The shown_ list remembers which item each cell
 * held last.
 */
#include "exports/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/SceneObject.h"

namespace UI {

namespace {
// A list of more cells than this would be a scene mistake, not a list.
constexpr int kMaxCells = 1000;
}  // namespace

// The lower bound keeps the divisions by the stride away from zero.
float ScrollView::Stride() const {
    return std::max(1e-3f, itemSize + spacing);
}

// Ten items of 50 with spacing 5 in a view of 120 give 10 * 55 - 5 - 120 = 425; the last item has
// no spacing after it.
float ScrollView::MaxPosition() const {
    if (loop) return INFINITY;
    return std::max(0.0f, itemCount_ * Stride() - spacing - viewSize);
}

void ScrollView::SetItemCount(int count) {
    itemCount_ = std::max(0, count);
    // A loop has no lower end, so its position serves as its own bound and stays unchanged.
    position_ = std::clamp(position_, loop ? position_ : 0.0f, MaxPosition());
    Layout(true);
}

void ScrollView::SetScrollPosition(float position) {
    if (!std::isfinite(position)) return;
    const float from = position_;
    if (loop && itemCount_ > 0) {
        // One turn of the wheel is as good as any other.
        position = std::fmod(position, itemCount_ * Stride());
    }
    position_ = loop ? position : std::clamp(position, 0.0f, MaxPosition());
    // Compared after clamping, so pushing against an end raises no event.
    if (position_ == from) return;
    Layout(false);
    const float max = MaxPosition();
    const float t = std::isfinite(max) && max > 0 ? position_ / max : 0.0f;
    // Copied: a listener may destroy this list.
    const auto event = onScroll_;
    event->Invoke(vertical ? engine::Vector2(0, t) : engine::Vector2(t, 0));
}

void ScrollView::ScrollBy(float delta, bool ended) {
    float to = position_ + delta;
    // With a stride of 55, a drag that ends at 70 settles at 55.
    if (ended && attachSnap) to = std::round(to / Stride()) * Stride();
    SetScrollPosition(to);
}

void ScrollView::ScrollTo(int index) {
    SetScrollPosition(static_cast<float>(index) * Stride());
}

void ScrollView::Reset() {
    position_ = 0;
    Layout(true);
}

void ScrollView::Refresh() {
    Layout(true);
}

engine::Handle<engine::Transform> ScrollView::Cell(int i) {
    auto t = transform();
    while (t->childCount() <= i) {
        auto go = engine::SceneObject::Create("Item" + std::to_string(t->childCount()));
        go->transform()->SetParent(t, false);
    }
    return t->GetChild(i);
}

void ScrollView::Layout(bool all) {
    const float stride = Stride();
    // Every item that overlaps the viewport, in doubles: a script may set any sizes.
    const double firstAt = std::floor(static_cast<double>(position_) / stride);
    // At position 60 with stride 55 and view 120, items 1 to 3 overlap.
    const double lastAt = std::ceil((static_cast<double>(position_) + std::max(0.0f, viewSize)) / stride) - 1;
    const int fit = static_cast<int>(std::clamp(lastAt - firstAt + 1, 0.0, static_cast<double>(kMaxCells)));
    const int first = static_cast<int>(std::clamp(firstAt, -1e9, 1e9));
    std::vector<int> items;
    for (int k = 0; k < fit; ++k) {
        const int i = first + k;
        if (loop) {
            if (itemCount_ == 0) break;
            // The remainder of a negative index is negative: of 4 items, -1 becomes 3.
            items.push_back(((i % itemCount_) + itemCount_) % itemCount_);
        } else if (i >= 0 && i < itemCount_) {
            items.push_back(i);
        }
    }
    const std::vector<int> before = std::exchange(shown_, items);
    const auto self = sceneObject();
    const auto event = onItemRender_;
    for (std::size_t c = 0; c < items.size(); ++c) {
        auto cell = Cell(static_cast<int>(c));
        const float along = (first + static_cast<int>(c)) * stride - position_;
        cell->SetLocalPosition(vertical ? engine::Vector3(0, -along, 0) : engine::Vector3(along, 0, 0));
        cell->sceneObject()->SetActive(true);
        // Scrolling renders only cells whose item changed; SetItemCount, Reset and Refresh render
        // them all.
        if (all || c >= before.size() || before[c] != items[c]) {
            event->Invoke(items[c], cell);
            // A listener may have destroyed the list.
            if (!self) return;
        }
    }
    auto t = transform();
    // Spare cells are hidden, not destroyed, and serve again when more items fit.
    for (int c = static_cast<int>(items.size()); c < t->childCount(); ++c)
        t->GetChild(c)->sceneObject()->SetActive(false);
}

}  // namespace UI
