#pragma once
// JSON in and out of the tracking client's objects, on nlohmann-json. No failure reaches the caller:
// each one is logged on Common::Log ("... Fail({0}):" at the exception level, the argument unapplied)
// and answered with an empty result.
//
// How a type takes part: a record gives the usual nlohmann pair in its own namespace,
//     void to_json(nlohmann::json&, const Rec&);   void from_json(const nlohmann::json&, Rec&);
// writing and reading its members by their JSON names (reading should leave absent members at their
// defaults). A class whose JSON depends on its actual class (a request family) derives from
// IJsonWritable instead. Results: a class type comes back as std::shared_ptr<T>, empty meaning
// nothing; a number, boolean or enumeration comes back as T, its default value on failure.
#include <any>
#include <exception>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "analytics/CommonLogging.h"
#include "common/Value.h"

namespace Ostrel {

// An object that writes the members of its actual class.
class IJsonWritable {
  public:
    virtual ~IJsonWritable() = default;
    virtual void WriteJson(nlohmann::json& j) const = 0;
};

inline void to_json(nlohmann::json& j, const IJsonWritable& object) {
    object.WriteJson(j);
}

template <class T>
using JsonResult = std::conditional_t<std::is_class_v<T>, std::shared_ptr<T>, T>;

// The run-time shape of a type for ToObject(objectType, json): its name and its reader.
struct JsonType {
    std::string name;
    // Reads the type from parsed JSON into a std::any holding JsonResult<T>; throws on a misfit.
    std::any (*read)(const nlohmann::json& j);
};

namespace json_detail {

// The object's text form for a failure log: its own ToString where it has one, else its value text,
// else its type name.
template <class T>
common::Value TextForm(const T& obj) {
    if constexpr (std::is_base_of_v<common::Boxed, T>) {
        return obj.ToString();
    } else if constexpr (requires { obj.ToString(); }) {
        return std::string(obj.ToString());
    } else if constexpr (std::is_constructible_v<common::Value, const T&>) {
        return common::Value(obj).ToString();
    } else if constexpr (std::is_polymorphic_v<T>) {
        if (const auto* boxed = dynamic_cast<const common::Boxed*>(&obj)) return boxed->ToString();
        return typeid(obj).name();
    } else {
        return typeid(T).name();
    }
}

template <class T>
T Read(const nlohmann::json& j) {
    if constexpr (requires {
                      typename T::key_type;
                      typename T::mapped_type;
                  }) {
        // an object's member names become keys of any type, read as JSON texts when not texts
        if (!j.is_object()) throw std::invalid_argument("JSON object expected for a dictionary");
        T out;
        for (const auto& [key, value] : j.items()) {
            using K = typename T::key_type;
            if constexpr (std::is_same_v<K, std::string>) {
                out.emplace(key, Read<typename T::mapped_type>(value));
            } else {
                out.emplace(nlohmann::json::parse(key).template get<K>(),
                            Read<typename T::mapped_type>(value));
            }
        }
        return out;
    } else {
        return j.template get<T>();
    }
}

template <class T>
JsonResult<T> ReadResult(const nlohmann::json& j) {
    if constexpr (std::is_class_v<T>)
        return std::make_shared<T>(Read<T>(j));
    else
        return Read<T>(j);
}

// Runs a step, logging whatever it throws with text and the argument (made only then); returns
// fallback after a failure.
template <class R, class A, class F>
R Guarded(std::string_view text, A&& argument, F&& step, R fallback) {
    try {
        return step();
    } catch (const std::exception& e) {
        Common::Log->Exception(text, e, common::Value(argument()));
    } catch (...) {
        Common::Log->Exception(text, std::runtime_error("unknown error"), common::Value(argument()));
    }
    return fallback;
}

// The reader's DOM builder with its first error kept instead of thrown. A text that is no JSON is
// routine on the receive path (every heartbeat reply carries an empty status), and a throw per
// reply costs far more than reading it; the error kept is the one the throwing parse would raise.
class NonThrowingDom : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  public:
    explicit NonThrowingDom(nlohmann::json& root) : json_sax_dom_parser(root, false) {}

    template <class E>
    bool parse_error(std::size_t, const std::string&, const E& ex) {
        error.template emplace<E>(ex);
        return false;
    }

    const std::exception* Error() const {
        return std::visit(
            [](const auto& e) -> const std::exception* {
                if constexpr (std::is_same_v<std::decay_t<decltype(e)>, std::monostate>)
                    return nullptr;
                else
                    return &e;
            },
            error);
    }

  private:
    std::variant<std::monostate, nlohmann::json::parse_error, nlohmann::json::out_of_range> error;
};

// Parses json and reads it with read; a failure of either is logged like Guarded's and gives
// fallback. Malformed text is reported without being thrown.
template <class R, class A, class F>
R GuardedRead(std::string_view text, A&& argument, std::string_view json, F&& read, R fallback) {
    nlohmann::json parsed;
    NonThrowingDom dom(parsed);
    // what the reader still raises (none of its syntax errors) is logged by Guarded
    const auto read_text = [&] {
        nlohmann::json::sax_parse(json, &dom);
        return true;
    };
    if (!Guarded<bool>(text, argument, read_text, false)) return fallback;
    if (const std::exception* error = dom.Error()) {
        Common::Log->Exception(text, *error, common::Value(argument()));
        return fallback;
    }
    return Guarded<R>(
        text, argument, [&] { return read(parsed); }, std::move(fallback));
}

inline constexpr std::string_view kToJsonFail = "JsonUtils.ToJson: serialising an object Fail({0}):";
inline constexpr std::string_view kToObjectFail = "JsonUtils.ToObject: deserialising an object Fail({0}):";
inline constexpr std::string_view kToAnonymousFail =
    "JsonUtils.ToAnonymousType: deserialising into the example's type Fail({0}):";

}  // namespace json_detail

template <class T>
const JsonType* JsonTypeOf() {
    static const JsonType type{
        typeid(T).name(), [](const nlohmann::json& j) { return std::any(json_detail::ReadResult<T>(j)); }};
    return &type;
}

class JsonUtils {
  public:
    JsonUtils() = default;

    // Compact JSON of the object's actual class; the empty text on failure.
    static std::string ToJson(const IJsonWritable& obj) { return ToJson<IJsonWritable>(obj); }

    template <class T>
    static std::string ToJson(const T& obj) {
        return json_detail::Guarded<std::string>(
            json_detail::kToJsonFail, [&] { return json_detail::TextForm(obj); },
            [&] { return nlohmann::json(obj).dump(); }, {});
    }

    // An object of objectType in a std::any (holding JsonResult<T>); an empty std::any on failure.
    // A missing type is logged at the error level and the text is not read.
    static std::any ToObject(const JsonType* objectType, std::string_view json) {
        if (objectType == nullptr) {
            Common::Log->Error("objectType is invalid.");
            return {};
        }
        return json_detail::GuardedRead<std::any>(
            json_detail::kToObjectFail, [&] { return json; }, json,
            [&](const nlohmann::json& j) { return objectType->read(j); }, {});
    }

    template <class T>
    static JsonResult<T> ToObject(std::string_view json) {
        return json_detail::GuardedRead<JsonResult<T>>(
            json_detail::kToObjectFail, [&] { return json; }, json, json_detail::ReadResult<T>,
            JsonResult<T>{});
    }

    // The list read from a JSON array; nothing on failure (logged once, by ToObject).
    template <class T>
    static std::shared_ptr<std::vector<T>> ToObejctList(std::string_view json) {
        return ToObject<std::vector<T>>(json);
    }

    // The dictionary read from a JSON object; member names become keys.
    template <class K, class T>
    static std::shared_ptr<std::map<K, T>> ToObejctDic(std::string_view json) {
        return ToObject<std::map<K, T>>(json);
    }

    // A T read from json, T being the type of the example; the example only fixes the type.
    template <class T>
    static JsonResult<T> ToAnonymousType(std::string_view json, const T& anonmousObj) {
        (void)anonmousObj;
        return json_detail::GuardedRead<JsonResult<T>>(
            json_detail::kToAnonymousFail, [&] { return json; }, json, json_detail::ReadResult<T>,
            JsonResult<T>{});
    }
};

}  // namespace Ostrel
