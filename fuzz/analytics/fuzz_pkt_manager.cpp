// Arbitrary chunk sequences fed to the packet manager as the receive thread feeds it: Append, then
// Unpack. Each chunk is a 2-byte length (up to 1024) and that many bytes. No crash, no hang, and
// after every Unpack the ring holds at most an incomplete packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "analytics/CommonLogging.h"
#include "analytics/MsgPktManager.h"
#include "common/Format.h"

namespace {

// A host logger that applies the arguments, so that every logged object's text form is built.
class FormattingLogger : public Ostrel::ILogger {
  public:
    using ILogger::Error;
    using ILogger::Exception;
    using ILogger::Info;
    using ILogger::Verbose;
    using ILogger::Warning;
    void Verbose(std::string_view c, Args a) override { Apply(c, a); }
    void Info(std::string_view c, Args a) override { Apply(c, a); }
    void Warning(std::string_view c, Args a) override { Apply(c, a); }
    void Error(std::string_view c, Args a) override { Apply(c, a); }
    void Exception(std::string_view c, const std::exception&, Args a) override { Apply(c, a); }

  private:
    static void Apply(std::string_view content, Args args) {
        try {
            (void)common::Format(content, args);
        } catch (const common::FormatException&) {
            // texts with braces of their own are not formats
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        Ostrel::Common::SetLogger(std::make_shared<FormattingLogger>(), Ostrel::EM_LOG_LEVEL::VERBOSE);
        return true;
    }();
    (void)once;
    auto& mgr = Ostrel::MsgPktManager::Singleton();
    mgr.ClearAll();
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t want = (data[at] | (data[at + 1] << 8)) % 1025;
        at += 2;
        const size_t n = std::min(want, size - at);
        mgr.Append(std::span<const uint8_t>(data + at, n), static_cast<int32_t>(n));
        at += n;
        mgr.Unpack();
        if (mgr.msgPkt().realLen() > 1023) std::abort();
    }
    return 0;
}
