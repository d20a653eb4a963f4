// The scroll list's data model: which items its cells show, and its render and scroll events.
#include "exports/ScrollView.h"
#include "ExportsFixture.h"
#include "engine/SceneObject.h"

namespace exports {
namespace {

using ScrollViewTest = testing::ExportsFixture;

TEST_F(ScrollViewTest, CellsShowTheVisibleItemsAndOnlyChangedOnesAreRenderedAgain) {
    auto go = engine::SceneObject::Create("list");
    auto view = go->AddComponent<UI::ScrollView>();
    Kaltrin::Lua::Inst()->state().SetItem("view", view);
    // The item count is set last, so the sizes and both listeners are in place when the first
    // cells are rendered.
    Run(R"(
        rendered, scrolled = {}, nil
        view.itemSize = 100 view.spacing = 0 view.viewSize = 250
        view.onItemRender:AddListener(function(index, cell) rendered[#rendered + 1] = index .. '@' .. cell.name end)
        view.onScroll:AddListener(function(pos) scrolled = pos.y end)
        view.itemCount = 10
    )");
    // The view covers 0 to 250. Items 0 and 1 fit whole and item 2 is cut off at 250, but a partly
    // visible item still gets a cell.
    EXPECT_EQ(view->shownItems(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Eval<std::string>("table.concat(rendered, ' ')"), "0@Item0 1@Item1 2@Item2");
    Run("rendered = {} view:ScrollTo(2)");
    EXPECT_EQ(view->shownItems(), (std::vector<int>{2, 3, 4}));
    // Cells keep their place and take new items. Item0, the first cell, now shows item 2, so all
    // three cells changed and are rendered again.
    EXPECT_EQ(Eval<std::string>("table.concat(rendered, ' ')"), "2@Item0 3@Item1 4@Item2");
    // The listener gets a fraction of the scroll range: 10 items of 100 less the view of 250 leave
    // 750, and item 2 starts at 200.
    EXPECT_NEAR(Eval<double>("scrolled"), 200.0 / 750.0, 1e-6);
    // The end of the range is the last item's end at the viewport's end.
    Run("view:ScrollTo(99)");
    EXPECT_FLOAT_EQ(view->scrollPosition(), 750);
    EXPECT_EQ(view->shownItems(), (std::vector<int>{7, 8, 9}));
    // Snapping at the end of a drag.
    Run("view.attachSnap = true view:ScrollTo(0) view:ScrollBy(140, false)");
    EXPECT_FLOAT_EQ(view->scrollPosition(), 140);
    // The second argument marks the end of the drag. Only then does the list snap, from 140 to the
    // nearest item start at 100.
    Run("view:ScrollBy(0, true)");
    EXPECT_FLOAT_EQ(view->scrollPosition(), 100);
}

TEST_F(ScrollViewTest, ALoopingListWrapsAroundAndAListenerMayDestroyTheList) {
    auto go = engine::SceneObject::Create("wheel");
    auto view = go->AddComponent<UI::ScrollView>();
    view->itemSize = 100;
    view->viewSize = 200;
    view->loop = true;
    view->SetItemCount(4);
    // A looping list takes positions outside its length. Four items make 400, so -100 stands for
    // 300 and the view of 200 shows item 3 and then item 0.
    view->SetScrollPosition(-100);
    EXPECT_EQ(view->shownItems(), (std::vector<int>{3, 0}));
    Kaltrin::Lua::Inst()->state().SetItem("view", view);
    // The listener destroys the list while Refresh is still rendering its cells, so Refresh has to
    // cope with its owner disappearing partway through.
    Run("view.onItemRender:AddListener(function() Engine.Object.DestroyImmediate(view.sceneObject) end) "
        "view:Refresh()");
    EXPECT_FALSE(go);
}

}  // namespace
}  // namespace exports
