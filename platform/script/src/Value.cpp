/*
 * Carries values between Lua and common::Value. Push chooses the Lua form by the alternative the
 * value holds, and Get chooses the alternative by the Lua type. Engine objects and other Lua
 * references travel inside records, ObjectValue and ScriptValue, which Push recognises and
 * unwraps, so a table comes back as the same table. Any other record is pushed as its text and
 * returns as a plain string.
 */
#include "script/Value.h"

#include <type_traits>
#include <variant>

namespace script {

std::string ScriptValue::TypeName() const {
    switch (ref_.Type()) {
        case LUA_TTABLE:
            return "LuaTable";
        case LUA_TFUNCTION:
            return "LuaFunction";
        case LUA_TUSERDATA:
            return "LuaUserdata";
        case LUA_TTHREAD:
            return "LuaThread";
        default:
            return "LuaValue";
    }
}

// A null handle gives "null"; otherwise the object's own name comes first, as in "Wheel
// (Game.Spinner)".
std::string ObjectValue::ToString() const {
    engine::Object* o = object_.Get();
    if (o == nullptr) return "null";
    return o->GetName() + " (" + TypeName() + ")";
}

std::string ObjectValue::TypeName() const {
    engine::Object* o = object_.Get();
    // typeid of the dereferenced pointer yields the dynamic class, so a base-typed handle still
    // reports the derived name. A null handle or a class without a name falls back to the base's
    // script name.
    const ClassInfo* cls = o ? DynamicClass(typeid(*o)) : nullptr;
    return cls && cls->name ? cls->name : engine::Object::kScriptName;
}

void Convert<common::Value>::Push(lua_State* L, const common::Value& v) {
    std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) {
                lua_pushnil(L);
            } else if constexpr (std::is_same_v<X, bool>) {
                // bool counts as arithmetic too, so this case must precede the next one, or true
                // would reach scripts as 1.
                lua_pushboolean(L, x);
            } else if constexpr (std::is_arithmetic_v<X>) {
                // The original numeric type is lost here: an int32 7 comes back from Get as the
                // double 7.
                lua_pushnumber(L, static_cast<lua_Number>(x));
            } else if constexpr (std::is_same_v<X, std::string>) {
                lua_pushlstring(L, x.data(), x.size());
            } else if constexpr (std::is_same_v<X, std::shared_ptr<const common::Bytes>>) {
                Convert<std::vector<std::uint8_t>>::Push(L, *x);
            } else {
                if (const auto* s = dynamic_cast<const ScriptValue*>(x.get())) {
                    s->ref().Push(L);  // refuses a value of another state
                } else if (const auto* o = dynamic_cast<const ObjectValue*>(x.get())) {
                    Convert<engine::Handle<engine::Object>>::Push(L, o->object());
                } else {
                    // Other records reach scripts by their text form.
                    const std::string text = x->ToString();
                    lua_pushlstring(L, text.data(), text.size());
                }
            }
        },
        v.storage());
}

common::Value Convert<common::Value>::Get(lua_State* L, int idx) {
    // The actual type decides, without Lua's coercions, so the string '5' stays text.
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return common::Value(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER:
            return common::Value(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: {
            std::size_t n = 0;
            // Lua owns this buffer, so it is copied, by length because the text may contain zero
            // bytes.
            const char* s = lua_tolstring(L, idx, &n);
            return common::Value(std::string(s, n));
        }
        default:
            break;
    }
    // Must come before the general case below, which would keep an engine object as a mere
    // userdata reference.
    if (IsObjectOf(L, idx, &ClassOf<engine::Object>::info)) {
        return common::Value(
            std::make_shared<ObjectValue>(Convert<engine::Handle<engine::Object>>::Get(L, idx)));
    }
    return common::Value(std::make_shared<ScriptValue>(Ref::FromStack(L, idx)));
}

}  // namespace script
