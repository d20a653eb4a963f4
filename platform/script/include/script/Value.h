#pragma once
// Values "of any type" (common::Value) in scripts. Scalars and texts cross as themselves; a
// script table, function or object crosses inside the value as a boxed reference and comes back
// to scripts as the same table, function or object. Engine objects cross as a boxed handle, so
// native code can reach them and they still test as null once destroyed.
#include <memory>
#include <string>

#include "common/Value.h"
#include "engine/Object.h"
#include "script/Convert.h"
#include "script/Engine.h"
#include "script/Ref.h"

namespace script {

// A script value carried by a common::Value.
class ScriptValue final : public common::Boxed {
  public:
    explicit ScriptValue(Ref ref) : ref_(std::move(ref)) {}
    const Ref& ref() const { return ref_; }
    // The runtime's type name: "LuaTable", "LuaFunction", "LuaUserdata", ...
    std::string ToString() const override { return TypeName(); }
    std::string TypeName() const override;

  private:
    Ref ref_;
};

// An engine object carried by a common::Value.
class ObjectValue final : public common::Boxed {
  public:
    explicit ObjectValue(engine::Handle<engine::Object> object) : object_(std::move(object)) {}
    const engine::Handle<engine::Object>& object() const { return object_; }
    // "name (Class)", or "null" once the object is destroyed.
    std::string ToString() const override;
    std::string TypeName() const override;

  private:
    engine::Handle<engine::Object> object_;
};

template <>
struct Convert<common::Value> {
    static void Push(lua_State* L, const common::Value& v);
    // nil, booleans, numbers (as double) and texts as themselves; engine objects as ObjectValue;
    // any other value as ScriptValue.
    static common::Value Get(lua_State* L, int idx);
    static bool Is(lua_State*, int) { return true; }
};

}  // namespace script
