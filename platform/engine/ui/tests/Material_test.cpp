/*
 * Checks materials, the renderers that use them, cameras, canvases, and the way scene and material
 * files reach them. The fixture starts each test with a clean engine and one shared material,
 * "Water". The renderer tests ask for instances and watch how long they live; the later ones
 * register the UI components and go through the registry, the resources folder or a scene load.
 * The last one feeds ReadFile broken descriptions directly.
 */
#include <gtest/gtest.h>

#include "UITest.h"
#include "engine/ComponentRegistry.h"
#include "engine/SceneManager.h"
#include "engine/testing/TestFiles.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Renderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponents.h"

using engine::Handle;
using engine::Material;
using engine::Renderer;

namespace {

class RenderTest : public UITest {
  protected:
    void SetUp() override {
        // The base resets the engine, so it runs first and the material is made in the clean one.
        UITest::SetUp();
        shared = Material::Create("Water");
        // Values other than the defaults, so that a copy which dropped them would be noticed.
        shared->mainTextureScale = {2, 2};
        shared->SetColor("_TintColor", engine::Color(0.5f, 0.5f, 0.5f, 1));
    }

    // The slots are set before anyone calls material(), so the renderer still holds the shared
    // handles when a test begins.
    Handle<Renderer> RendererWith(std::vector<Handle<Material>> slots) {
        auto renderer = engine::SceneObject::Create("Quad")->AddComponent<Renderer>();
        renderer->sharedMaterials = std::move(slots);
        return renderer;
    }

    Handle<Material> shared;
};

}  // namespace

TEST_F(RenderTest, EachRendererGetsItsOwnInstanceOfTheSharedMaterial) {
    auto a = RendererWith({shared});
    auto b = RendererWith({shared});

    Handle<Material> mine = a->material();
    ASSERT_TRUE(mine);
    EXPECT_NE(mine, shared);
    EXPECT_EQ(mine->GetName(), "Water (Instance)");
    EXPECT_EQ(mine->mainTextureScale, (engine::Vector2{2, 2}));
    EXPECT_EQ(mine->GetColor("_TintColor"), engine::Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(a->material(), mine);  // made once, then kept
    // Asking for the instance also puts it in the slot, so sharedMaterial() no longer gives the
    // original.
    EXPECT_EQ(a->sharedMaterial(), mine);

    // Writing to the instance must not reach the original, which a second renderer still uses.
    mine->mainTextureOffset = {0.25f, 0};
    mine->renderQueue = 3100;
    EXPECT_EQ(shared->mainTextureOffset, (engine::Vector2{0, 0}));
    EXPECT_EQ(shared->renderQueue, Material::kDefaultRenderQueue);
    // This is b's first call, so its instance is made only now, after a's was changed; the zero
    // offset shows that it was copied from the shared material.
    EXPECT_NE(b->material(), mine);
    EXPECT_EQ(b->material()->mainTextureOffset, (engine::Vector2{0, 0}));
}

TEST_F(RenderTest, MaterialsGivesInstancesInSlotOrderAndKeepsEmptySlotsEmpty) {
    auto other = Material::Create("Glow");
    // The empty slot sits in the middle, so an implementation that skipped it would shift "Glow"
    // to index 1 and fail on the size.
    auto renderer = RendererWith({shared, nullptr, other});
    const auto slots = renderer->materials();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0]->GetName(), "Water (Instance)");
    EXPECT_FALSE(slots[1]);
    EXPECT_EQ(slots[2]->GetName(), "Glow (Instance)");
    // A second call must return the same handles, not copies of the copies.
    EXPECT_EQ(renderer->materials(), slots);
    EXPECT_EQ(renderer->material(), slots[0]);

    // No slots at all and an empty first slot both give an empty handle, without an error.
    EXPECT_FALSE(RendererWith({})->material());
    EXPECT_FALSE(RendererWith({nullptr})->material());
}

TEST_F(RenderTest, MaterialsDieAtOnceAndInstancesDieWithTheirRenderer) {
    auto renderer = RendererWith({shared});
    Handle<Material> instance = renderer->material();
    engine::Object::DestroyImmediate(renderer->sceneObject());
    // The renderer owns the instance it made, but not the shared material it was given, which
    // outlives it.
    EXPECT_FALSE(instance);
    EXPECT_TRUE(shared);

    engine::Object::DestroyImmediate(shared);
    EXPECT_FALSE(shared);
    // A handle to a destroyed material turns false, and access through it throws instead of
    // touching freed memory.
    EXPECT_THROW(shared->renderQueue = 1, common::NullReferenceException);
}

TEST_F(RenderTest, InstancesDieWithARendererThatNeverWoke) {
    auto go = engine::SceneObject::Create("Hidden");
    // Deactivated before the component is added, so the renderer never wakes. Its instance must
    // still be released, so the cleanup cannot depend on the renderer having woken.
    go->SetActive(false);
    auto renderer = go->AddComponent<Renderer>();
    renderer->sharedMaterials = {shared};
    Handle<Material> instance = renderer->material();
    ASSERT_TRUE(instance);
    engine::Object::DestroyImmediate(go);
    EXPECT_FALSE(instance);
    EXPECT_TRUE(shared);
}

TEST_F(RenderTest, CameraViewportAndMainCamera) {
    EXPECT_FALSE(engine::Camera::main());
    auto first = engine::SceneObject::Create("Main Camera")->AddComponent<engine::Camera>();
    auto second = engine::SceneObject::Create("UI Camera")->AddComponent<engine::Camera>();
    EXPECT_EQ(first->rect, (engine::Rect{0, 0, 1, 1}));
    EXPECT_EQ(engine::Camera::main(), first);
    // Disabling the first camera hands the main role to the second. Enabling it again puts it
    // behind the second, so the role returns only once the second is destroyed.
    first->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), second);
    first->SetEnabled(true);
    EXPECT_EQ(engine::Camera::main(), second);
    engine::Object::DestroyImmediate(second->sceneObject());
    EXPECT_EQ(engine::Camera::main(), first);
}

TEST_F(RenderTest, RootCanvasIsTheOutermostCanvasUpTheParents) {
    auto root = engine::SceneObject::Create("Canvas");
    auto rootCanvas = root->AddComponent<engine::Canvas>();
    // The panel between the two has no canvas, so the search must go on past a parent without one.
    auto panel = engine::SceneObject::Create("Panel");
    panel->transform()->SetParent(root->transform());
    auto nested = engine::SceneObject::Create("Nested");
    nested->transform()->SetParent(panel->transform());
    auto nestedCanvas = nested->AddComponent<engine::Canvas>();
    EXPECT_EQ(nestedCanvas->rootCanvas(), rootCanvas);
    EXPECT_EQ(rootCanvas->rootCanvas(), rootCanvas);
    EXPECT_TRUE(rootCanvas->isRootCanvas());
    EXPECT_FALSE(nestedCanvas->isRootCanvas());
}

TEST_F(RenderTest, UIComponentsAreCreatableByScriptNameWithSceneFields) {
    engine::RegisterUIComponents();
    // The fields set here refer to no objects or assets, so the context has nothing to offer.
    struct NoAssets : engine::FieldContext {
        engine::SceneObject& ObjectById(const std::string&) override {
            throw common::FormatException("none");
        }
        Handle<engine::Object> FindAsset(const std::string&,
                                         const std::function<bool(engine::Object&)>&) override {
            return {};
        }
    } context;
    const auto* entry = engine::ComponentRegistry::Find("Engine.CanvasScaler");
    ASSERT_NE(entry, nullptr);
    auto scaler = entry->make();
    // The nested braces build a JSON object whose "referenceResolution" is the array [1280, 720].
    // The enum is given by its number, 1 for ScaleWithScreenSize.
    entry->setFields(*scaler, {{"uiScaleMode", 1}, {"referenceResolution", {1280, 720}}}, context);
    auto& typed = dynamic_cast<engine::CanvasScaler&>(*scaler);
    EXPECT_EQ(typed.uiScaleMode, engine::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(typed.referenceResolution, (engine::Vector2{1280, 720}));
    for (const char* name : {"Engine.Renderer", "Engine.Camera", "Engine.Canvas", "Engine.Image",
                             "Engine.Text", "Engine.Slider", "Engine.Button"}) {
        EXPECT_NE(engine::ComponentRegistry::Find(name), nullptr) << name;
    }
}

TEST_F(RenderTest, ScenesNameMaterialFilesAsAssets) {
    engine::RegisterUIComponents();
    engine::testing::TempFolder files;
    // The offset is written as an array and the scale as an object with x and y; both forms must
    // be read as a vector.
    files.Write("Outline.material.json",
                R"({"mainTextureOffset": [0.5, 0], "mainTextureScale": {"x": 0.25, "y": 0.5},
        "renderQueue": 3000, "colors": {"_TintColor": [1, 0, 0, 0.5], "_Color": [0, 1, 0, 1]}})");
    // An empty object is a valid description: the render queue keeps its default and no colours
    // are set.
    files.Write("Plain.material.json", "{}");
    engine::Resources::SetFolder(files.str());
    // Loaded by the bare name; the ".material.json" ending belongs to the registered file kind, so
    // registration comes first.
    auto outline = engine::Resources::Load<Material>("Outline");
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->GetName(), "Outline");
    EXPECT_EQ(outline->mainTextureOffset, (engine::Vector2{0.5f, 0}));
    EXPECT_EQ(outline->mainTextureScale, (engine::Vector2{0.25f, 0.5f}));
    EXPECT_EQ(outline->renderQueue, 3000);
    EXPECT_EQ(outline->GetColor("_TintColor"), engine::Color(1, 0, 0, 0.5f));
    EXPECT_EQ(outline->color(), engine::Color(0, 1, 0, 1));
    auto plain = engine::Resources::Load<Material>("Plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->renderQueue, Material::kDefaultRenderQueue);
    EXPECT_FALSE(plain->HasProperty("_TintColor"));

    // A scene names them by file name; they are found in the resources folder.
    files.Write("Scenes/Board.scene.json", R"({"objects": [
        {"name": "Title", "components": [{"type": "Engine.Text", "fields": {"m_Material": {"asset": "Outline"}}}]},
        {"name": "Quad", "components": [{"type": "Engine.Renderer",
            "fields": {"sharedMaterials": [{"asset": "Plain"}, null, {"asset": "Outline"}]}}]}]})");
    engine::SceneManager::AddSceneSource(
        std::make_shared<engine::FolderSceneSource>(files.str() + "/Scenes"));
    auto op = engine::SceneManager::LoadSceneAsync("Board");
    ASSERT_TRUE(op);
    // The load moves on with the frames. The limit of five keeps a load that never finishes from
    // hanging the test.
    for (int i = 0; i < 5 && !op->isDone(); ++i) Frame();
    auto text = engine::SceneObject::Find("Title")->GetComponent<engine::Text>();
    EXPECT_EQ(text->material(), outline);
    auto renderer = engine::SceneObject::Find("Quad")->GetComponent<Renderer>();
    // The handles equal those loaded earlier, so a scene and Resources::Load share one material
    // per file. The null entry keeps its place as an empty slot.
    EXPECT_EQ(renderer->sharedMaterials, (std::vector<Handle<Material>>{plain, nullptr, outline}));
}

TEST_F(RenderTest, AMalformedMaterialFileNamesTheFileAndThePlace) {
    // Each broken text is paired with a part of the message that must point at the place. They
    // cover the outer shape, an unknown key, wrong field values, a bad colour, a wrong "colors"
    // type and a syntax error.
    const std::pair<const char*, const char*> cases[] = {
        {"[]", "must be an object"},
        {"{\"shader\": \"x\"}", "unknown key 'shader'"},
        {"{\"renderQueue\": 2.5}", "field 'renderQueue'"},
        {"{\"mainTextureScale\": [1]}", "field 'mainTextureScale'"},
        {"{\"colors\": {\"_TintColor\": \"red\"}}", "colour '_TintColor'"},
        {"{\"colors\": [1, 2]}", "'colors'"},
        {"{", "invalid JSON"},
    };
    for (const auto& [text, where] : cases) {
        try {
            Material::ReadFile(text, "game:Materials/Bad.material.json", "Bad");
            // Reached only when ReadFile accepted the text.
            ADD_FAILURE() << text;
        } catch (const common::FormatException& e) {
            const std::string what = e.what();
            // rfind from position 0 can only match at the start, so this tests that the message
            // begins with the origin.
            EXPECT_EQ(what.rfind("game:Materials/Bad.material.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(where), std::string::npos) << what;
        }
    }
}
