// The render-queue override: every material of the renderer, once, when it starts.
#include "scene/RendererQueueEdit.h"

#include "RendererFixture.h"

namespace {

using engine::Material;
using scene::RendererQueueEdit;

// Gives the shared renderer fixture its own suite name without adding anything to it.
class RendererQueueEditTest : public scene::testing::RendererFixture {};

}  // namespace

TEST_F(RendererQueueEditTest, EveryMaterialOfTheRendererGetsTheQueueWhenItStarts) {
    auto renderer = RendererWith(3);
    auto edit = renderer->sceneObject()->AddComponent<RendererQueueEdit>();
    // The default is there before a frame has run.
    EXPECT_EQ(edit->RenderQueue, 2200);
    Frame();
    const auto materials = renderer->materials();
    ASSERT_EQ(materials.size(), 3u);
    for (const auto& material : materials) EXPECT_EQ(material->renderQueue, 2200);
    // The queue went to the renderer's own instances; the shared materials keep the default, so
    // other users of them are unaffected.
    for (const auto& material : shared) EXPECT_EQ(material->renderQueue, Material::kDefaultRenderQueue);

    edit->RenderQueue = 3100;
    Frame();  // not watched
    // The handles taken after the first frame still point to the instances in use, so they would
    // show a change.
    EXPECT_EQ(materials[2]->renderQueue, 2200);
    edit->SetRenderer();  // applied again with the current value
    for (const auto& material : renderer->materials()) EXPECT_EQ(material->renderQueue, 3100);
}

TEST_F(RendererQueueEditTest, EmptySlotsAndAMissingRendererAreSkipped) {
    auto renderer = RendererWith(2);
    // The slots become Mat0, empty, Mat1, so the loop has to go on past the gap.
    renderer->sharedMaterials.insert(renderer->sharedMaterials.begin() + 1, engine::Handle<Material>());
    renderer->sceneObject()->AddComponent<RendererQueueEdit>()->RenderQueue = 3000;
    // An object without a renderer starts in the same frame and must log nothing.
    engine::SceneObject::Create("Bare")->AddComponent<RendererQueueEdit>();
    Frame();
    const auto materials = renderer->materials();
    EXPECT_EQ(materials[0]->renderQueue, 3000);
    EXPECT_FALSE(materials[1]);
    EXPECT_EQ(materials[2]->renderQueue, 3000);
    EXPECT_TRUE(log.entries().empty());
}
