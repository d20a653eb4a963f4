/*
 * Turns JSON texts into checked descriptions and descriptions into live object trees. Parsing
 * bounds the nesting, reads the JSON, and lets Parser walk the objects, so that a malformed text
 * is refused before any object exists. Build then works in two passes over a Builder: Make creates
 * the objects and components and records their ids, and SetFields fills the component fields,
 * which may refer to objects by id. If either pass throws, Abandon removes what was made. Build
 * leaves the trees asleep; InstantiateTemplate wakes its tree afterwards.
 */
#include "Description.h"

#include <unordered_map>

#include "World.h"
#include "engine/ComponentRegistry.h"

namespace engine::detail {

using nlohmann::json;

namespace {

// An empty place is left out together with its colon: "a.json: objects[0] 'Door': missing text"
// against "a.json: missing array 'objects'".
[[noreturn]] void Fail(const std::string& origin, const std::string& where, const std::string& what) {
    throw common::FormatException(origin + ": " + (where.empty() ? "" : where + ": ") + what);
}

// The JSON reader and every walk over its values recurse, so the nesting is bounded first.
void CheckNesting(std::string_view text, const std::string& origin) {
    // Counts open brackets outside of quoted texts. In ["[\"["] the depth reaches 1: the inner
    // brackets are text, and the escaped quote does not end it. Exactly kMaxJsonDepth levels pass.
    // Unbalanced brackets are not judged here but left to the JSON reader.
    int depth = 0;
    bool inText = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                Fail(origin, "",
                     "invalid JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

json ParseJson(std::string_view text, const std::string& origin) {
    CheckNesting(text, origin);
    try {
        // The reader's own exception type is turned into a FormatException, so callers have one
        // type to catch for bad input.
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        Fail(origin, "", std::string("invalid JSON: ") + e.what());
    }
}

struct Parser {
    // A reference: the origin string must outlive the parser.
    const std::string& origin;
    // One map for a whole description, so an id must be unique across all its roots and not just
    // within one tree.
    std::unordered_map<std::string, std::string> ids;  // id -> where

    template <class V>
    V Read(const json& j, const std::string& where, const char* key) {
        // Field converters want a context for references, but no objects exist during parsing.
        // Plain values such as bool or Vector3 are read here; asking for an object by id throws,
        // and asset lookups come back null.
        struct NoRefs final : FieldContext {
            SceneObject& ObjectById(const std::string&) override { ThrowField("no references here"); }
            Handle<Object> FindAsset(const std::string&, const std::function<bool(Object&)>&) override {
                return {};
            }
        } none;
        try {
            return FieldConverter<V>::Read(j, none);
        } catch (const common::FormatException& e) {
            Fail(origin, where, std::string(key) + ": " + e.what());
        }
    }

    ObjectDesc ParseObject(const json& j, const std::string& where, int depth) {
        // Roots come in at depth 1, so 100 levels pass and the 101st is refused. The place is cut
        // at its first slash, which names the root instead of listing a path of a hundred steps.
        if (depth > kMaxObjectDepth)
            Fail(origin, where.substr(0, where.find('/')),
                 "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        if (!j.is_object()) Fail(origin, where, "expected an object description");
        ObjectDesc d;
        d.where = where;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            // Unknown keys are errors, so a misspelt "childern" is reported instead of silently
            // losing a subtree.
            if (k != "name" && k != "id" && k != "active" && k != "transform" && k != "components" &&
                k != "children")
                Fail(origin, where, "unknown key '" + k + "'");
        }
        if (!j.contains("name") || !j["name"].is_string()) Fail(origin, where, "missing text 'name'");
        d.name = j["name"].get<std::string>();
        // From here on errors show the name too, and children extend this text: "objects[0]
        // 'Door'" leads to "objects[0] 'Door'/children[1]".
        d.where = where + " '" + d.name + "'";
        if (j.contains("id")) {
            if (!j["id"].is_string() || j["id"].get<std::string>().empty())
                Fail(origin, d.where, "'id' must be a non-empty text");
            d.id = j["id"].get<std::string>();
            // On a duplicate, emplace leaves the first entry alone and pos points to it, which
            // gives the message the place of the earlier holder.
            auto [pos, fresh] = ids.emplace(d.id, d.where);
            if (!fresh) Fail(origin, d.where, "id '" + d.id + "' is already used by " + pos->second);
        }
        if (j.contains("active")) d.active = Read<bool>(j["active"], d.where, "active");
        if (j.contains("transform")) {
            const json& t = j["transform"];
            if (!t.is_object()) Fail(origin, d.where, "'transform' must be an object");
            // The json type keeps its keys sorted, so "euler" is visited before "rotation"
            // whatever their order in the text; when both are given, "rotation" wins.
            for (auto it = t.begin(); it != t.end(); ++it) {
                const std::string& k = it.key();
                if (k == "position")
                    d.position = Read<Vector3>(*it, d.where, "transform.position");
                else if (k == "rotation")
                    d.rotation = Read<Quaternion>(*it, d.where, "transform.rotation").normalized();
                else if (k == "euler")
                    d.rotation = Quaternion::Euler(Read<Vector3>(*it, d.where, "transform.euler"));
                else if (k == "scale")
                    d.scale = Read<Vector3>(*it, d.where, "transform.scale");
                else
                    Fail(origin, d.where, "unknown transform key '" + k + "'");
            }
        }
        if (j.contains("components")) {
            const json& cs = j["components"];
            if (!cs.is_array()) Fail(origin, d.where, "'components' must be an array");
            for (std::size_t i = 0; i < cs.size(); ++i) {
                const json& c = cs[i];
                std::string cw = d.where + " components[" + std::to_string(i) + "]";
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    Fail(origin, cw, "expected {\"type\": \"<class>\", ...}");
                ComponentDesc cd;
                cd.type = c["type"].get<std::string>();
                for (auto it = c.begin(); it != c.end(); ++it) {
                    if (it.key() == "type") continue;
                    if (it.key() == "enabled")
                        cd.enabled = Read<bool>(*it, cw, "enabled");
                    else if (it.key() == "fields") {
                        if (!it->is_object()) Fail(origin, cw, "'fields' must be an object");
                        // Kept as raw JSON: the values may name objects that come later in the
                        // text, so they are converted in Builder::SetFields.
                        cd.fields = *it;
                    } else
                        Fail(origin, cw, "unknown key '" + it.key() + "'");
                }
                // Checked while parsing, so an unknown class is refused before anything is built.
                if (!ComponentRegistry::Find(cd.type))
                    Fail(origin, cw, "unknown component class '" + cd.type + "'");
                d.components.push_back(std::move(cd));
            }
        }
        if (j.contains("children")) {
            const json& ch = j["children"];
            if (!ch.is_array()) Fail(origin, d.where, "'children' must be an array");
            for (std::size_t i = 0; i < ch.size(); ++i)
                d.children.push_back(
                    ParseObject(ch[i], d.where + "/children[" + std::to_string(i) + "]", depth + 1));
        }
        return d;
    }
};

// Holds the state of one build and serves as the context through which component fields find
// objects and assets.
class Builder final : public FieldContext {
  public:
    explicit Builder(const Description& d) : desc_(d) {}

    SceneObject* Make(const ObjectDesc& od, const std::shared_ptr<SceneData>& scene, Transform* parent) {
        auto& w = World::Instance();
        SceneObject* go = w.NewObject(od.name, scene);
        if (!root_) root_ = go;
        // Recorded before anything else is done to the object, so Abandon can still find it if a
        // later step throws.
        made_.emplace_back(go);
        if (parent) go->transformRef().SetParent(Handle<Transform>(parent), false);
        Transform& t = go->transformRef();
        t.SetLocalPosition(od.position);
        t.SetLocalRotation(od.rotation);
        t.SetLocalScale(od.scale);
        go->SetActive(od.active);
        if (!od.id.empty()) byId_[od.id] = go;
        for (const auto& cd : od.components) {
            // The description stores the class name, not the entry, so the registry is asked again
            // at each build.
            const auto* entry = ComponentRegistry::Find(cd.type);
            if (!entry) Fail(desc_.origin, od.where, "unknown component class '" + cd.type + "'");
            Handle<Component> c = go->AddComponent(entry->make());
            // The flag belongs to Behaviour; for other components it has no effect.
            if (auto* b = dynamic_cast<Behaviour*>(c.Get())) b->SetEnabled(cd.enabled);
            // Points into the description, which must stay unchanged until SetFields is through.
            pending_.push_back({c.Get(), entry, &cd, &od});
        }
        for (const auto& child : od.children) Make(child, scene, &go->transformRef());
        return go;
    }

    // Must run after Make has finished for all roots: a field of the first object may refer to an
    // id in the last one. A conversion error gets the origin, the object's place and the
    // component's class put in front; other exceptions pass through as they are.
    void SetFields() {
        for (auto& p : pending_) {
            try {
                p.entry->setFields(*p.component, p.desc->fields, *this);
            } catch (const common::FormatException& e) {
                Fail(desc_.origin, p.object->where + " " + p.desc->type, e.what());
            }
        }
    }

    SceneObject& ObjectById(const std::string& id) override {
        auto it = byId_.find(id);
        if (it == byId_.end()) ThrowField("no object with id '" + id + "'");
        return *it->second;
    }

    Handle<Object> FindAsset(const std::string& name, const std::function<bool(Object&)>& accept) override;

    // The first pass destroys the objects without a parent, the second whatever is left, such as a
    // tree built under a parent that existed before. The handles are asked again each time,
    // because destroying one object may take others in the list with it.
    void Abandon() {
        auto& w = World::Instance();
        for (auto& h : made_)
            if (SceneObject* go = h.Get(); go && !go->transformRef().parent().Get()) w.DestroyObjectNow(go);
        for (auto& h : made_)
            if (SceneObject* go = h.Get()) w.DestroyObjectNow(go);
    }

  private:
    struct Pending {
        Component* component;
        const ComponentRegistry::Entry* entry;
        const ComponentDesc* desc;
        const ObjectDesc* object;
    };
    const Description& desc_;
    SceneObject* root_ = nullptr;
    std::vector<Handle<SceneObject>> made_;
    std::unordered_map<std::string, SceneObject*> byId_;
    std::vector<Pending> pending_;
};

Handle<Object> Builder::FindAsset(const std::string& name, const std::function<bool(Object&)>& accept) {
    // The description's own bundle comes first, then the world's bundles in their order, then the
    // resources folder. A find that accept refuses does not end the search, so a later place can
    // still supply an asset of that name and the right kind.
    if (AssetBundle* own = desc_.bundle.Get())
        if (auto h = FindBundleAsset(*own, name, accept)) return h;
    for (AssetBundle* b : World::Instance().bundles())
        if (auto h = FindBundleAsset(*b, name, accept)) return h;
    if (!World::Instance().resourcesFolder().empty()) {
        Handle<Object> h = Resources::Load(name);
        if (h && accept(*h)) return h;
    }
    return {};
}

}  // namespace

std::shared_ptr<Description> ParseScene(std::string_view text, const std::string& origin) {
    json j = ParseJson(text, origin);
    if (!j.is_object()) Fail(origin, "", "a scene description must be an object with 'objects'");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects") Fail(origin, "", "unknown key '" + it.key() + "'");
    if (!j.contains("objects") || !j["objects"].is_array()) Fail(origin, "", "missing array 'objects'");
    auto d = std::make_shared<Description>();
    d->origin = origin;
    // Shared by all roots, which is what makes a repeated id in another root an error.
    Parser p{origin, {}};
    const json& objs = j["objects"];
    for (std::size_t i = 0; i < objs.size(); ++i)
        d->roots.push_back(p.ParseObject(objs[i], "objects[" + std::to_string(i) + "]", 1));
    return d;
}

std::shared_ptr<Description> ParseTemplate(std::string_view text, const std::string& origin) {
    json j = ParseJson(text, origin);
    auto d = std::make_shared<Description>();
    d->origin = origin;
    Parser p{origin, {}};
    // No check for an object is needed before this, since ParseObject makes it. A template has
    // exactly one root, and InstantiateTemplate relies on that.
    d->roots.push_back(p.ParseObject(j, "root", 1));
    return d;
}

std::unique_ptr<Sprite> ParseSprite(std::string_view text, const std::string& origin,
                                    std::string defaultName) {
    json j = ParseJson(text, origin);
    if (!j.is_object()) Fail(origin, "", "a sprite description must be an object");
    std::string name = std::move(defaultName);
    int size[2] = {0, 0};
    std::optional<std::string> texture;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        // The texture stays unset unless its key is present: emplace makes an empty text and
        // returns a reference to it, which the assignment then fills.
        if (k == "name" || k == "texture") {
            if (!it->is_string()) Fail(origin, "", "'" + k + "' must be a text");
            (k == "name" ? name : texture.emplace()) = it->get<std::string>();
        } else if (k == "width" || k == "height") {
            // The shift binds tighter than the comparison, so the limit is 65536 itself. Checking
            // as 64 bits comes before the narrowing to int below; 4294967297 is refused here
            // instead of turning into 1.
            if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 1 << 16)
                Fail(origin, "", "'" + k + "' must be a whole number from 0 to 65536");
            // The comparison serves as the index: width goes to 0, height to 1.
            size[k == "height"] = it->get<int>();
        } else {
            Fail(origin, "", "unknown key '" + k + "'");
        }
    }
    // Zero is a valid size, so a missing key has to be looked for and cannot be told from the
    // value.
    if (!j.contains("width") || !j.contains("height")) Fail(origin, "", "missing 'width' or 'height'");
    return std::make_unique<Sprite>(std::move(name), size[0], size[1], std::move(texture));
}

std::vector<SceneObject*> Build(const Description& d, const std::shared_ptr<SceneData>& scene,
                                Transform* parent) {
    auto& w = World::Instance();
    Builder b(d);
    std::vector<SceneObject*> roots;
    // Each way out of this function after this call must pass EndBuild once. On failure the
    // objects are removed while the build is still open, and then the exception goes on to the
    // caller.
    w.BeginBuild();
    try {
        for (const auto& od : d.roots) roots.push_back(b.Make(od, scene, parent));
        b.SetFields();
    } catch (...) {
        b.Abandon();
        w.EndBuild();
        throw;
    }
    w.EndBuild();
    return roots;
}

Handle<SceneObject> InstantiateTemplate(const Template& t, Transform* parent) {
    auto& w = World::Instance();
    // Under a parent the new tree joins the parent's scene, which need not be the active one.
    std::shared_ptr<SceneData> scene = parent ? parent->sceneObject()->scene().data() : w.activeScene();
    SceneObject* root = Build(*t.description(), scene, parent).front();
    // Waking waits until Build is done, so components wake with their fields set and their
    // references resolved.
    w.WakeTree(root);
    return Handle<SceneObject>(root);
}

}  // namespace engine::detail
