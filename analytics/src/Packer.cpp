/*
 * Creates message objects from their type descriptions and answers size questions about those
 * types. CreateObject takes the declared size from SizeOfStruct, makes a default instance and lets
 * it unpack itself; BytesToStruct uses it to replace an existing object.
 */
#include "analytics/Packer.h"

#include <algorithm>

#include "analytics/CommonLogging.h"

namespace Ostrel {

std::shared_ptr<Object> Packer::CreateObject(const TypeInfo& tp, std::span<const uint8_t> data,
                                             int32_t offset) {
    // Runs outside the try below, so a message type without a size constant throws to the caller
    // instead of being logged.
    int64_t size = Utils::SizeOfStruct(tp);
    // Limits the length to what follows offset: a declared size of 1000 with 60 bytes and offset 4
    // gives 56. An offset past the end gives a negative size, for which Unpack does nothing and
    // the default object is returned.
    size = std::min<int64_t>(size, static_cast<int64_t>(data.size()) - offset);
    if (size >= BUF_SIZE) size = BUF_SIZE;
    std::shared_ptr<Object> instance;
    try {
        if (tp.makeDefault == nullptr)
            throw common::InvalidOperationException("No parameterless constructor defined for type '" +
                                                    tp.FullName() + "'.");
        instance = tp.makeDefault();
        auto* message = dynamic_cast<Packer*>(instance.get());
        if (message == nullptr) throw common::NullReferenceException();
        message->Unpack(data, static_cast<int32_t>(size), offset);
    } catch (const std::exception& e) {
        // The failure is logged and not passed on: the result is null if no instance was made,
        // otherwise the instance as far as it was filled.
        Common::Log->Exception("CreateObject(exception) ==> {0}", e, instance);
    }
    return instance;
}

namespace Utils {

int32_t SizeOfStruct(const TypeInfo& tp) {
    if (!tp.derivesFromPacker) return 0;
    if (!tp.sizeConstant)
        throw common::InvalidOperationException("Type '" + tp.FullName() + "' declares no _SIZE constant.");
    return std::min(*tp.sizeConstant, MsgUnknownPacker::BUF_SIZE);
}

int32_t sizeOf(const TypeInfo& tp) {
    if (tp.nameSpace.empty() || !tp.isValueType || tp.nameSpace.find("System") == std::string_view::npos)
        return SizeOfStruct(tp);
    const std::string_view n = tp.name;
    if (n == "Int16" || n == "UInt16") return 2;
    if (n == "Int32" || n == "UInt32") return 4;
    return 1;
}

int32_t CalculateEnumSize(const TypeInfo& tType) {
    // Types that are not enums, and underlying types other than the three below, give 0.
    if (!tType.isEnum || tType.enumUnderlying == nullptr) return 0;
    const std::string full = tType.enumUnderlying->FullName();
    if (full == "System.Byte") return 1;
    if (full == "System.Int16") return 2;
    if (full == "System.Int32") return 4;
    return 0;
}

std::optional<ByteArray> StructToBytes(Object& obj) {
    if (auto* message = dynamic_cast<Packer*>(&obj)) return message->Pack();
    // Empty for an object that is not a Packer, just as for a message that packed no bytes.
    return std::nullopt;
}

int32_t BytesToStruct(std::span<const uint8_t> bytes, std::shared_ptr<Object>& obj, int32_t offset) {
    if (!obj) throw common::NullReferenceException();
    const TypeInfo& type = obj->GetType();
    // A new object takes the place of the old one, whose field values are not carried over; only
    // its type is used.
    obj = Packer::CreateObject(type, bytes, offset);
    if (!obj) throw common::NullReferenceException();
    return SizeOfStruct(obj->GetType());
}

}  // namespace Utils
}  // namespace Ostrel
