// Packing a full launch record body (every text at its byte cap, 951 bytes) with the field packer,
// against a hand-written memcpy packer of the same bytes, interleaved in one benchmark.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "analytics/OstrelReq.h"
#include "hand_record.h"
#include "support/Baseline.h"
#include "support/Interleave.h"

namespace {

using Ostrel::ByteArray;
using Ostrel::JsonMsg::LaunchBRMsgReq;

LaunchBRMsgReq FullRecord() {
    return LaunchBRMsgReq(std::string(32, 'e'), std::string(255, 'm'), 7, std::string(64, 'd'),
                          std::string(32, 's'), 42, 1, std::string(32, 'i'), std::string(32, 'v'),
                          std::string(480, 'x'));
}

// The same bytes, laid out by hand.
ByteArray HandPacked(const LaunchBRMsgReq& r, uint16_t channel, int32_t uid, int32_t platform) {
    ByteArray out(24 + r.eventIdLen + r.macLen + r.deviceModelLen + r.deviceSystemLen + r.clientVersionLen +
                  r.ipLen + r.extraDataLen);
    benchhand::PutRecordBody(r, channel, uid, platform, out.data());
    return out;
}

void BM_Pack(benchmark::State& state) {
    LaunchBRMsgReq record = FullRecord();
    if (record.Pack() != HandPacked(record, 7, 42, 1)) std::abort();  // both must write the same bytes
    benchsupport::Interleave(
        state, 10000,
        [&] {
            auto bytes = record.Pack();
            benchmark::DoNotOptimize(bytes->data());
            benchmark::ClobberMemory();
        },
        [&] {
            ByteArray bytes = HandPacked(record, 7, 42, 1);
            benchmark::DoNotOptimize(bytes.data());
            benchmark::ClobberMemory();
        });
    benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Peer,
                                   "a hand-written memcpy packer of the same bytes");
}

BENCHMARK(BM_Pack)->Name("Pack_vs_memcpy_packer/launch_full");

}  // namespace

BENCHMARK_MAIN();
