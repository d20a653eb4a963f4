// The chat panel's full rebuild (100 phrases and the 16 emojis) against building the same cells
// by hand, in alternating rounds (support/Interleave.h), and the emoji cells' frame step with
// its allocations per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponents.h"
#include "scene/ChatPanelBehaviour.h"
#include "scene/ChatPanelEmoji.h"
#include "scene/ChatPanelPhrase.h"
#include "scene/SceneComponents.h"
#include "support/Baseline.h"
#include "support/CountedAllocations.h"
#include "support/Interleave.h"

namespace {

namespace fs = std::filesystem;
using engine::Handle;
using engine::SceneObject;
using scene::ChatPanelBehaviour;

constexpr int kPhrases = 100;
constexpr double kFrame = 1.0 / 60;

// The resources folder with the cell templates, as the sample game has them.
class World {
  public:
    World() {
        folder_ = fs::temp_directory_path() / ("hall_bench_chat_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        clock = engine::ResetForTests();
        engine::RegisterUIComponents();
        scene::RegisterSceneComponents();
        Write(
            std::string(ChatPanelBehaviour::kPhraseTemplate) + ".template.json",
            R"({"name":"ChatPanel_Phrase","components":[{"type":"ChatPanelPhrase"},{"type":"Engine.Button"}],
                  "children":[{"name":"Text","components":[{"type":"Engine.Text","fields":{"m_FontSize":24}}]}]})");
        for (int f = 0; f < 3; ++f)
            Write("Sprites/f" + std::to_string(f) + ".sprite.json", R"({"width":64,"height":64})");
        for (std::size_t i = 0; i < ChatPanelBehaviour::emojiNames.size(); ++i) {
            Write(ChatPanelBehaviour::kEmojiTemplateFolder + ChatPanelBehaviour::emojiNames[i] +
                      ".template.json",
                  R"({"name":")" + ChatPanelBehaviour::emojiNames[i] +
                      R"(","components":[{"type":"Engine.Image","fields":{"m_Sprite":{"asset":"Sprites/f0"}}},
                      {"type":"ChatPanelEmoji","fields":{"emojiText":")" +
                      ChatPanelBehaviour::emojiTexts[i] + R"(","speed":6,"sprites":[{"asset":"Sprites/f0"},
                      {"asset":"Sprites/f1"},{"asset":"Sprites/f2"}]}},{"type":"Engine.Button"}]})");
        }
        Write("Panel.template.json",
              R"({"name":"ChatPanel","components":[{"type":"ChatPanelBehaviour"}],"children":[
            {"name":"PhraseSV","children":[{"name":"Viewport","children":[{"name":"Content"}]}]},
            {"name":"EmojiSV","children":[{"name":"Viewport","children":[{"name":"Content"}]}]}]})");
        engine::Resources::SetFolder(folder_.string());
    }
    ~World() {
        engine::ResetForTests();
        fs::remove_all(folder_);
    }

    Handle<ChatPanelBehaviour> Panel() {
        auto panel =
            engine::Object::Instantiate(engine::Resources::Load("Panel"))->GetComponent<ChatPanelBehaviour>();
        std::vector<std::string> phrases;
        for (int i = 0; i < kPhrases; ++i) phrases.push_back("phrase number " + std::to_string(i));
        panel->SetPhrases(phrases);
        return panel;
    }
    void Frame() { engine::StepFrame(*clock, kFrame); }

    std::shared_ptr<engine::VirtualClock> clock;

  private:
    void Write(const std::string& path, const std::string& text) {
        const fs::path file = folder_ / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    fs::path folder_;
};

void ClearChildren(const Handle<SceneObject>& content) {
    for (int i = 0; i < content->transform()->childCount(); ++i)
        engine::Object::Destroy(content->transform()->GetChild(i)->sceneObject());
}

// What a script or a hand-written component would do for the same cells.
// Without setUpCells the bare instances stay roots and are kept in `loose`.
void BuildByHand(ChatPanelBehaviour& panel, const Handle<SceneObject>& phraseContent,
                 const Handle<SceneObject>& emojiContent, bool setUpCells,
                 std::vector<Handle<SceneObject>>& loose) {
    ClearChildren(phraseContent);
    ClearChildren(emojiContent);
    for (auto& go : loose) engine::Object::Destroy(go);
    loose.clear();
    const auto phraseTemplate = engine::Resources::Load(ChatPanelBehaviour::kPhraseTemplate);
    for (const std::string& text : *panel.phrases) {
        auto cell = engine::Object::Instantiate(phraseTemplate);
        if (!setUpCells) {
            loose.push_back(cell);
            continue;
        }
        cell->transform()->SetParent(phraseContent->transform(), true);
        cell->transform()->SetLocalScale(engine::Vector3::one());
        auto phrase = cell->GetComponent<scene::ChatPanelPhrase>();
        phrase->chatPanel = Handle<ChatPanelBehaviour>(&panel);
        phrase->SetPhrase(text);
    }
    for (const std::string& name : ChatPanelBehaviour::emojiNames) {
        auto cell = engine::Object::Instantiate(
            engine::Resources::Load(ChatPanelBehaviour::kEmojiTemplateFolder + name));
        if (!setUpCells) {
            loose.push_back(cell);
            continue;
        }
        cell->transform()->SetParent(emojiContent->transform(), true);
        cell->transform()->SetLocalScale(engine::Vector3::one());
        cell->GetComponent<scene::ChatPanelEmoji>()->chatPanel = Handle<ChatPanelBehaviour>(&panel);
    }
}

// The panel's rebuild against the same cells built by hand (setUpCells) or against only
// instantiating the same templates the same number of times. Each side also runs the frame that
// removes its old cells.
void Rebuild(benchmark::State& state, bool setUpCells) {
    World world;
    auto panel = world.Panel();
    auto hand = world.Panel();
    const Handle<SceneObject> phraseContent = hand->PhraseContent();
    const Handle<SceneObject> emojiContent = hand->EmojiContent();
    std::vector<Handle<SceneObject>> loose;
    benchsupport::Interleave(
        state, 4,
        [&] {
            panel->CreatePhrasesAndEmojis();
            world.Frame();
        },
        [&] {
            BuildByHand(*hand, phraseContent, emojiContent, setUpCells, loose);
            world.Frame();
        });
    if (setUpCells) {
        benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Peer,
                                       "the same cells instantiated and set up by hand");
    } else {
        benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Floor,
                                       "instantiating the same templates as often, nothing set up");
    }
}
BENCHMARK_CAPTURE(Rebuild, against_the_same_cells_by_hand, true)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100);
BENCHMARK_CAPTURE(Rebuild, against_bare_instantiation, false)->Unit(benchmark::kMicrosecond)->Iterations(100);

// Frames of the 16 emoji cells: each frame moves the time by a fifth of a second, so at 6
// frames per second every cell changes its sprite in most frames.
void EmojiFrame(benchmark::State& state) {
    World world;
    auto panel = world.Panel();
    panel->CreateEmojis();
    for (int i = 0; i < 30; ++i) engine::StepFrame(*world.clock, 0.2);  // warm: every index and buffer seen
    const long before = benchsupport::g_allocations;
    for (auto _ : state) engine::StepFrame(*world.clock, 0.2);
    state.counters["allocs_per_frame"] =
        static_cast<double>(benchsupport::g_allocations - before) / static_cast<double>(state.iterations());
}
BENCHMARK(EmojiFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
