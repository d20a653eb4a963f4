// Unpack of arbitrary bytes into a message whose body runs every reader kind, each from wherever
// the previous ones left the cursor (also past the buffer's end). Readers may raise the client's
// named errors; anything else, or any access outside a buffer, is a finding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

#include "analytics/Msg_Json_Resp.h"
#include "analytics/Packer.h"

namespace {

// Each input is decoded twice. First an EveryReader on the stack unpacks it, and its body override
// calls the readers one after another on one shared cursor, each wrapped in Try so that a failed
// read does not end the sequence. Then Packer::CreateObject builds a Resp_BRButton from the same
// bytes at an offset taken from the first byte, and its text form is built. A negative cursor or a
// null reply aborts the run.
enum class Kind : int16_t { A = 1 };

class EveryReader : public Ostrel::Packer {
    OSTREL_TYPE(EveryReader, "Ostrel.Fuzz")

  public:
    static constexpr int32_t _SIZE = 1024;

  protected:
    void unpackMsgBody() override {
        // Stays 0 if its read throws before storing a value, so the skip below is then empty.
        uint16_t skip = 0;
        Try([&] { unpackField(skip); });
        // The modulo bounds the allocation yet lets the skip exceed _SIZE: 1099 stays 1099, more
        // than the 1024 bytes of a message, while 1100 becomes 0.
        std::vector<uint8_t> skipped(skip % 1100);
        Try([&] { unpackField(std::span<uint8_t>(skipped), static_cast<int32_t>(skipped.size())); });

        Try([&] {
            uint8_t v;
            unpackField(v);
        });
        Try([&] {
            bool v;
            unpackField(v);
        });
        Try([&] {
            char16_t v;
            unpackField(v);
        });
        Try([&] {
            int16_t v;
            unpackField(v);
        });
        Try([&] {
            uint16_t v;
            unpackField(v);
        });
        Try([&] {
            int32_t v;
            unpackField(v);
        });
        Try([&] {
            uint32_t v;
            unpackField(v);
        });
        Try([&] {
            int64_t v;
            unpackField(v);
        });
        Try([&] {
            uint64_t v;
            unpackField(v);
        });
        Try([&] {
            float v;
            unpackField(v);
        });
        Try([&] {
            double v;
            unpackField(v);
        });
        Try([&] {
            Kind v{};
            unpackField(v);
        });

        // Shared by the span reads below, so a later read overwrites what an earlier one stored;
        // only the reading matters, not the values.
        std::array<uint8_t, 40> bytes{};
        std::array<uint16_t, 20> u16{};
        std::array<int16_t, 20> s16{};
        std::array<int32_t, 10> s32{};
        std::array<uint32_t, 10> u32{};
        std::array<int8_t, 10> s8{};
        Try([&] { unpackField(std::span<uint8_t>(bytes), static_cast<int32_t>(bytes.size())); });
        // 20 is the element count of u16, which occupies 40 bytes.
        Try([&] { unpackField(std::span<uint16_t>(u16), 20); });
        Try([&] { unpackField(std::span<uint8_t>(bytes), true); });
        Try([&] { unpackField(std::span<int16_t>(s16), true); });
        Try([&] { unpackField(std::span<uint16_t>(u16), true); });
        Try([&] { unpackField(std::span<int32_t>(s32), true); });
        Try([&] { unpackField(std::span<uint32_t>(u32), true); });
        Try([&] { unpackField(std::span<uint8_t>(bytes)); });
        Try([&] { unpackField(std::span<int8_t>(s8)); });
        Try([&] { unpackField(std::span<int32_t>(s32)); });
        Try([&] { unpackField(std::span<int8_t>(s8), true); });
        Try([&] {
            std::vector<uint8_t> out;
            unpackField(out);
        });
        Try([&] {
            std::vector<int32_t> out;
            unpackField(out);
        });
        Try([&] {
            // The field already holds a vector of 30 elements, so the reader meets a typed, sized
            // value rather than an empty one.
            Ostrel::GeneralObject field = std::vector<uint8_t>(30);
            unpackField(field);
        });
        Try([&] {
            Ostrel::GeneralObject field = std::vector<int16_t>(30);
            unpackField(field);
        });
        Try([&] {
            Ostrel::GeneralObject field =
                std::shared_ptr<Ostrel::Object>(std::make_shared<Ostrel::JsonMsg::Resp_BRButton>());
            unpackField(field);
        });
        Try([&] {
            auto nested = std::make_shared<Ostrel::JsonMsg::Resp_BRLaunch>();
            unpackField(nested);
        });
        Try([&] {
            // Here the type is passed as a runtime value instead of being picked by overload.
            int32_t len = 0;
            (void)valueOf(Ostrel::TypeOf<int32_t>(), len);
        });
    }

  private:
    // Catches per read, not around the whole body; otherwise the first short read would keep every
    // later reader from running. Only common::Exception is swallowed, so other exception types
    // still escape.
    template <class F>
    static void Try(F&& read) {
        try {
            read();
        } catch (const common::Exception&) {
            // the readers' own error kinds: expected at the buffer's end
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    EveryReader message;
    try {
        // The length is capped at 1024 while the span keeps its full size: 3000 input bytes give a
        // span of 3000 and a length of 1024.
        message.Unpack(input, static_cast<int32_t>(std::min<size_t>(size, 1024)), 0);
    } catch (const common::Exception&) {
    }
    // A cursor past the end is allowed here; only a negative one aborts.
    if (message.Cursor() < 0) std::abort();
    // The live path: a reply decoded from the bytes at a chosen offset; CreateObject catches all.
    const int32_t offset = size > 0 ? data[0] % 16 : 0;
    // The offset is 0 to 15 and may lie past the input: a single byte of value 15 gives offset 15
    // in a span of size 1.
    auto reply = Ostrel::Packer::CreateObject(Ostrel::JsonMsg::Resp_BRButton::StaticType(), input, offset);
    if (!reply) std::abort();
    (void)reply->ToString();
    return 0;
}
