// The text outline effect: the mesh pass against vertices worked out apart from the code
// (outline_golden.py, in single precision), and its steps on the text element.
#include "scene/DrazelTextOutLine_ymbar.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Text.h"

#include <optional>
#include <utility>
#include <vector>

#include "SceneFixture.h"

namespace {

using engine::Handle;
using engine::UIVertex;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using scene::DrazelTextOutLine_ymbar;

// Stands for a canvas without a CanvasScaler: Place adds the component only when the mode holds a
// value.
constexpr std::optional<engine::ScaleMode> kNoScaler = std::nullopt;

enum class Placement { Above, Nested, OnOwnObject };
struct CanvasSetup {
    std::optional<engine::ScaleMode> mode;  // of the canvas's scaler; none: no scaler
    engine::RenderMode render;
    Vector2 reference;
    // Applied to the root object, and only when that canvas sits above the text. For OnOwnObject
    // Place ignores it and keeps the root at (1, 1, 1).
    Vector3 rootScale;
    // Above the text; above a nested canvas (of other settings) above the text; on the text's
    // own object, nothing above.
    Placement placement;
};
struct InVertex {
    Vector2 position, uv0;
};
struct OutVertex {
    Vector3 position, normal;
    Vector4 tangent;
    Vector2 uv0, uv1;
};
// One row of the table. `in` and `out` run in step: out[i] is what in[i] must turn into, so `in`
// needs at least as many entries as `out`. `lossyScale` is the world scale the text must end up
// with, not its local scale.
struct GoldenCase {
    const char* name;
    float distance;
    engine::Color color;
    Vector3 lossyScale;
    std::optional<CanvasSetup> canvas;
    std::pair<int, int> screen;
    std::vector<InVertex> in;
    std::vector<OutVertex> out;
};

// Entry 0 is also picked by index in other tests. They count on it being a quad of two triangles,
// six vertices, whose four corners are entries 0, 1, 2 and 4, so a new case belongs after it.
const GoldenCase kGolden[] = {
#include "DrazelTextOutLine_ymbar_golden.inc"
};

// What the pass must leave as it was, set apart from the defaults.
UIVertex Incoming(const InVertex& in) {
    UIVertex v;
    // A depth other than 0, so that a pass which carried the incoming z over would be noticed.
    // Rewritten vertices get their whole position, z included, from the expected data.
    v.position = {in.position.x, in.position.y, 7.5f};
    v.uv0 = in.uv0;
    v.color = {10, 20, 30, 40};
    v.uv1 = {9, 9};
    v.uv2 = {0.125f, 0.25f};
    v.uv3 = {0.375f, 0.5f};
    return v;
}

// Starts from the incoming vertex, so colour, uv2 and uv3 are required to come through unchanged.
// The five attributes the pass writes are then replaced with the table's values.
UIVertex Expected(const InVertex& in, const OutVertex& out) {
    UIVertex v = Incoming(in);
    v.position = out.position;
    v.normal = out.normal;
    v.tangent = out.tangent;
    v.uv0 = out.uv0;
    v.uv1 = out.uv1;
    return v;
}

engine::VertexStream StreamOf(const std::vector<UIVertex>& list) {
    engine::VertexStream stream;
    stream.AddTriangleList(list);
    return stream;
}

std::vector<UIVertex> TriangleListOf(const engine::VertexStream& stream) {
    std::vector<UIVertex> list;
    stream.GetTriangleList(list);
    return list;
}

// Counts the rebuilds of the element on its object.
struct RebuildCounter : engine::BaseMeshEffect {
    int passes = 0;
    // Does not touch the stream, so the counter can share an object with the outline without
    // changing its result.
    void ModifyMesh(engine::VertexStream&) override { ++passes; }
};

class OutlineTest : public scene::testing::SceneFixture {
  protected:
    // A text under a root object (a root canvas when the case has one) and a panel.
    Handle<DrazelTextOutLine_ymbar> Place(const GoldenCase& c) {
        auto root = engine::SceneObject::Create("Canvas");
        auto panel = engine::SceneObject::Create("Panel");
        panel->transform()->SetParent(root->transform(), false);
        auto text = engine::SceneObject::Create("Title");
        text->transform()->SetParent(panel->transform(), false);
        Vector3 rootScale{1, 1, 1};
        if (c.canvas) {
            const CanvasSetup& setup = *c.canvas;
            // The canvas and its scaler go on the same object: the text itself, or the root two
            // levels above it.
            auto& holder = setup.placement == Placement::OnOwnObject ? text : root;
            auto canvas = holder->AddComponent<engine::Canvas>();
            canvas->renderMode = setup.render;
            if (setup.mode) {
                auto scaler = holder->AddComponent<engine::CanvasScaler>();
                scaler->uiScaleMode = *setup.mode;
                scaler->referenceResolution = setup.reference;
            }
            // The panel lies between root and text, so its canvas is the nearer of the two. With
            // settings of its own it makes the expected numbers depend on which canvas the pass
            // reads.
            if (setup.placement == Placement::Nested) {
                auto nested = panel->AddComponent<engine::Canvas>();
                nested->renderMode = engine::RenderMode::ScreenSpaceOverlay;
                panel->AddComponent<engine::CanvasScaler>()->uiScaleMode =
                    engine::ScaleMode::ScaleWithScreenSize;
            }
            if (setup.placement != Placement::OnOwnObject) rootScale = setup.rootScale;
        }
        root->transform()->SetLocalScale(rootScale);
        // The panel keeps scale 1, so the text's world scale is the root's times its own. Dividing
        // per axis gives the local part: a wanted 3 under a root of 2 needs 1.5. A root scale of 0
        // on an axis would break the division, and the check below catches a case whose numbers do
        // not multiply back.
        text->transform()->SetLocalScale(
            {c.lossyScale.x / rootScale.x, c.lossyScale.y / rootScale.y, c.lossyScale.z / rootScale.z});
        EXPECT_EQ(text->transform()->lossyScale(), c.lossyScale) << c.name;
        text->AddComponent<engine::Text>();
        auto effect = text->AddComponent<DrazelTextOutLine_ymbar>();
        effect->effectDistance = c.distance;
        effect->SetEffectColor(c.color);
        // The screen size is global and not tied to the objects built here, so it is set for each
        // case rather than left over from the one before.
        engine::Screen::SetResolution(c.screen.first, c.screen.second);
        return effect;
    }
};

}  // namespace

// Calls the pass directly on a hand-made stream, without a frame, so the text's own glyphs play no
// part. Vertices are compared whole, which covers the attributes that must be kept as well as
// those that are written.
TEST_F(OutlineTest, EveryTriangleIsRewrittenAsWorkedOutInSinglePrecision) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.name);
        auto effect = Place(c);
        std::vector<UIVertex> in;
        for (const InVertex& v : c.in) in.push_back(Incoming(v));
        engine::VertexStream stream = StreamOf(in);

        effect->ApplyOutline(stream);

        // Checked with ASSERT because the loop below indexes the output by the table's size. The
        // count also rules out an outline made by adding shifted copies of the glyphs.
        ASSERT_EQ(stream.currentVertCount(), static_cast<int>(c.out.size()));
        ASSERT_EQ(stream.currentIndexCount(),
                  static_cast<int>(c.out.size()));  // the same triangles, no copies
        const auto out = TriangleListOf(stream);
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(out[i], Expected(c.in[i], c.out[i])) << "vertex " << i;
        // Every case builds its own root, panel and text, so the engine is reset before the next
        // one is placed.
        engine::ResetForTests();
    }
}

// The pass works in groups of three vertices. With two there is no group, and with seven there are
// two groups and one vertex over, which must come out exactly as it went in.
TEST_F(OutlineTest, OnlyWholeTrianglesAreRewritten) {
    const GoldenCase& quad = kGolden[0];
    auto effect = Place(quad);
    // Two vertices make no triangle; a seventh trails the two triangles of the quad.
    const std::vector<UIVertex> two{Incoming(quad.in[0]), Incoming(quad.in[1])};
    engine::VertexStream stream = StreamOf(two);
    effect->ApplyOutline(stream);
    EXPECT_EQ(TriangleListOf(stream), two);
    EXPECT_EQ(stream.currentVertCount(), 2);

    std::vector<UIVertex> seven;
    for (const InVertex& v : quad.in) seven.push_back(Incoming(v));
    // Its position and uv are set by hand, apart from the table, and it is compared below with its
    // own input, not with a table row.
    seven.push_back(Incoming({{100, 200}, {0.5f, 0.5f}}));
    stream = StreamOf(seven);
    effect->ApplyOutline(stream);
    const auto out = TriangleListOf(stream);
    ASSERT_EQ(out.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(out[i], Expected(quad.in[i], quad.out[i])) << i;
    EXPECT_EQ(out[6], seven[6]);
}

// Covers both ways an effect can be off: its object inactive, or the component itself disabled.
// The raw vertex and index lists are compared, not the unpacked triangles, so even a pass that
// only regrouped the mesh into an equal picture would fail.
TEST_F(OutlineTest, AnInactiveOrDisabledEffectLeavesTheMeshAlone) {
    for (const bool inactiveObject : {false, true}) {
        auto effect = Place(kGolden[0]);
        std::vector<UIVertex> in;
        for (const InVertex& v : kGolden[0].in) in.push_back(Incoming(v));
        engine::VertexStream stream;
        // Entries 0, 1, 2 and 4 are the four distinct corners of the quad. The triangle list names
        // two of them twice.
        stream.AddQuad({in[0], in[1], in[2], in[4]});
        const auto vertices = stream.vertices();
        const auto indices = stream.indices();
        if (inactiveObject)
            effect->sceneObject()->SetActive(false);
        else
            effect->SetEnabled(false);
        effect->ApplyOutline(stream);
        EXPECT_EQ(stream.vertices(), vertices) << inactiveObject;
        EXPECT_EQ(stream.indices(), indices) << inactiveObject;
        engine::ResetForTests();
    }
}

// Two equal corners give an edge of length zero, where a direction found by dividing by the length
// would become NaN. The z check would expose that, since NaN never equals 0. It also shows that
// the triangle was rewritten, as the incoming z is 7.5.
TEST_F(OutlineTest, CoincidentCornersStayTogether) {
    auto effect = Place(kGolden[0]);
    for (const std::vector<InVertex>& corners :
         {std::vector<InVertex>{{{1, 1}, {0.1f, 0.1f}}, {{1, 1}, {0.1f, 0.1f}}, {{3, 4}, {0.3f, 0.4f}}},
          std::vector<InVertex>{{{1, 1}, {0.1f, 0.1f}}, {{3, 4}, {0.3f, 0.4f}}, {{3, 4}, {0.3f, 0.4f}}}}) {
        std::vector<UIVertex> in;
        for (const InVertex& v : corners) in.push_back(Incoming(v));
        engine::VertexStream stream = StreamOf(in);
        effect->ApplyOutline(stream);
        const auto out = TriangleListOf(stream);
        // Index of the first of the two equal corners. The first list repeats (1, 1) at 0 and 1,
        // giving 0; the second repeats (3, 4) at 1 and 2, giving 1.
        const std::size_t twin = corners[0].position == corners[1].position ? 0 : 1;
        EXPECT_EQ(out[twin].position, out[twin + 1].position);
        EXPECT_EQ(out[twin].position.z, 0.0f);
    }
}

// Goes through the text's own rebuild instead of calling the pass. The first frame, without the
// effect, supplies the triangle count to compare with.
TEST_F(OutlineTest, TheTextsRebuildRunsThePassOverEveryGlyph) {
    auto text = engine::SceneObject::Create("Title")->AddComponent<engine::Text>();
    text->SetText("Hi 你");
    Frame();
    const int triangles = text->vertexStream().currentIndexCount() / 3;
    // Three visible glyphs of two triangles each; the space adds none.
    ASSERT_EQ(triangles, 6);
    auto effect = text->sceneObject()->AddComponent<DrazelTextOutLine_ymbar>();
    Frame();
    const engine::VertexStream& stream = text->vertexStream();
    EXPECT_EQ(stream.currentIndexCount() / 3, triangles);
    for (const UIVertex& v : stream.vertices()) {
        // The pass carries the outline colour in spare vertex attributes: red, green and blue in
        // the normal, alpha in uv1.y, which is 1 for the opaque default.
        EXPECT_EQ(v.normal, Vector3(0, 0, 0));  // the default colour, black
        EXPECT_EQ(v.uv1.y, 1.0f);
    }
}

TEST_F(OutlineTest, EnablingPutsTheOutlineMaterialOnTheTextAndDisablingClearsWhateverItHas) {
    struct Step {
        const char* name;
        bool withEffectMat;
        bool textHasOwnMaterial;
    };
    for (const Step& step :
         {Step{"outline material set", true, false}, Step{"outline material set, text has one", true, true},
          Step{"no outline material", false, false},
          Step{"no outline material, text has one", false, true}}) {
        SCOPED_TRACE(step.name);
        auto go = engine::SceneObject::Create("Title");
        auto text = go->AddComponent<engine::Text>();
        auto own = engine::Material::Create("Bold");
        if (step.textHasOwnMaterial) text->SetMaterial(own);
        auto outline = engine::Material::Create("Outline");
        // The effect is added while its object is inactive, so that effectMat can be set before
        // the effect is first enabled. On an active object enabling would come first and find no
        // material.
        go->SetActive(false);
        auto effect = go->AddComponent<DrazelTextOutLine_ymbar>();
        if (step.withEffectMat) effect->effectMat = outline;
        Frame();
        // The text must be clean at this point, or the dirty check after activation would prove
        // nothing.
        ASSERT_FALSE(text->verticesDirty());

        go->SetActive(true);
        EXPECT_TRUE(text->verticesDirty());
        // The outline material wins when there is one. Without it enabling leaves the text's
        // material as it was, which is its own or none.
        const Handle<engine::Material> expected = step.withEffectMat        ? outline
                                                  : step.textHasOwnMaterial ? own
                                                                            : Handle<engine::Material>();
        // An empty handle stands for no assignment, in which case the text reports the shared
        // default material.
        EXPECT_EQ(text->material(), expected ? expected : engine::Graphic::defaultMaterial());
        Frame();

        effect->SetEnabled(false);
        EXPECT_TRUE(text->verticesDirty());
        // Holds in all four steps: a material the text had before the effect came is cleared too,
        // and is not put back.
        EXPECT_FALSE(text->hasMaterialAssigned());
        engine::ResetForTests();
    }
}

TEST_F(OutlineTest, SettingTheColourAlwaysAsksForARebuild) {
    auto effect = engine::SceneObject::Create("Title")->AddComponent<DrazelTextOutLine_ymbar>();
    effect->SetEffectColor({1, 0, 0, 1});  // no text: nothing to ask
    EXPECT_EQ(effect->effectColor(), engine::Color(1, 0, 0, 1));
    auto text = effect->sceneObject()->AddComponent<engine::Text>();
    text->SetText("A");
    Frame();
    // The first colour equals the one already set above, so an early return for an unchanged value
    // would fail here. The second has alpha 0.5, which must arrive in uv1.y after the frame.
    for (const engine::Color colour : {engine::Color(1, 0, 0, 1), engine::Color(0, 1, 0, 0.5f)}) {
        ASSERT_FALSE(text->verticesDirty());
        effect->SetEffectColor(colour);
        EXPECT_TRUE(text->verticesDirty());
        EXPECT_EQ(effect->effectColor(), colour);
        Frame();
        EXPECT_EQ(text->vertexStream().vertices().front().uv1.y, colour.a);
    }
}

TEST_F(OutlineTest, TheWorldScaleWatchAsksForARebuildOnlyWhenTheScaleChanged) {
    auto parent = engine::SceneObject::Create("Panel");
    auto go = engine::SceneObject::Create("Title");
    go->transform()->SetParent(parent->transform());
    go->AddComponent<engine::Text>();
    auto effect = go->AddComponent<DrazelTextOutLine_ymbar>();
    // Sits on the same object as the text and the outline, so it counts each time the text's mesh
    // is rebuilt, whoever asked for it.
    auto rebuilds = go->AddComponent<RebuildCounter>();
    // The same watch on an object without a text has nothing to ask.
    auto alone = engine::SceneObject::Create("Alone")->AddComponent<DrazelTextOutLine_ymbar>();
    alone->isWillChangeLossyScale = true;
    alone->transform()->SetParent(parent->transform());
    engine::LogCapture log;
    parent->transform()->SetLocalScale({2, 2, 2});
    Frame();
    // The baseline is taken after the frame that follows the scale change, so the rebuild of the
    // new text is not counted below.
    const int first = rebuilds->passes;
    Frame();
    EXPECT_EQ(rebuilds->passes, first);  // the watch is off

    effect->isWillChangeLossyScale = true;
    struct Step {
        Vector3 scale;
        int rebuilds;
    };
    // The parent is already at 2 in the first step, yet one rebuild is due: the change made while
    // the watch was off is noticed once it is on. A z of 2.000001 is a different float from 2 but
    // counts as the same scale, while 2.01 on a single axis is a change.
    for (const Step& step : {Step{{2, 2, 2}, 1}, Step{{2, 2, 2}, 0}, Step{{2, 2, 2.000001f}, 0},
                             Step{{2, 2.01f, 2}, 1}, Step{{1, 1, 1}, 1}, Step{{1, 1, 1}, 0}}) {
        parent->transform()->SetLocalScale(step.scale);
        const int before = rebuilds->passes;
        Frame();
        EXPECT_EQ(rebuilds->passes - before, step.rebuilds)
            << step.scale.x << " " << step.scale.y << " " << step.scale.z;
    }
    // The object without a text was watched through the same scale changes, so an unchecked use of
    // its missing text would show up here.
    EXPECT_TRUE(log.OfType(engine::LogType::Exception).empty());
}

TEST_F(OutlineTest, RegisteredWithItsSceneFieldsAndEditorMenuEntry) {
    const auto* entry = engine::ComponentRegistry::Find("DrazelTextOutLine_ymbar");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->editorMenu);
    EXPECT_STREQ(entry->editorMenu->path, "UI/Effects/DrazelTextOutLine");
    EXPECT_EQ(entry->editorMenu->order, 16);

    WriteResource("Outline", R"({"colors": {"_TintColor": [1, 1, 1, 1]}})", ".material.json");
    // The values for colour, distance and watch differ from the defaults checked at the end, so a
    // field that failed to load cannot pass unnoticed.
    auto title = Build(R"({"name": "Title", "components": [{"type": "Engine.Text"},
        {"type": "DrazelTextOutLine_ymbar", "fields": {"m_effectColor": [1, 0.5, 0, 1], "effectDistance": 2,
         "effectMat": {"asset": "Outline"}, "isWillChangeLossyScale": true}}]})");
    auto effect = title->GetComponent<DrazelTextOutLine_ymbar>();
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->effectColor(), engine::Color(1, 0.5f, 0, 1));
    EXPECT_EQ(effect->effectDistance, 2.0f);
    EXPECT_TRUE(effect->isWillChangeLossyScale);
    // Enabling is what puts effectMat on the text, so this also shows that the scene's fields are
    // filled in before the effect is enabled.
    EXPECT_EQ(title->GetComponent<engine::Text>()->material(), effect->effectMat);
    EXPECT_EQ(effect->effectMat->GetName(), "Outline");

    auto plain = engine::SceneObject::Create("Plain")->AddComponent<DrazelTextOutLine_ymbar>();
    EXPECT_EQ(plain->effectColor(), engine::Color(0, 0, 0, 1));
    EXPECT_EQ(plain->effectDistance, 1.0f);
    EXPECT_FALSE(plain->isWillChangeLossyScale);
}
