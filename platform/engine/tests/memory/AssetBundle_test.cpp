// Hostile bundles hold the program to their caps: the peak of what the engine allocates while
// one loads stays within the caps plus a small constant.
#include <algorithm>

#include "Counting.h"
#include "engine/testing/EngineFixture.h"
#include "engine/testing/TestFiles.h"
#include "engine/testing/TestZip.h"

namespace {

using namespace engine;
using engine::testing::Entries;
using enginememory::g_current;
using enginememory::g_peak;

constexpr std::uint64_t kCap = 1 << 20;         // the bundle, and its entries inflated together
constexpr std::uint64_t kEntryCap = 256 << 10;  // one entry inflated
constexpr std::int64_t kSlack = 64 << 10;       // bookkeeping: names, handles, read buffers

// Rewrites the uncompressed size of a one-entry zip in its local and central headers.
void DeclareSize(std::vector<std::uint8_t>& zip, std::uint32_t size) {
    // Finds the first match of the four-byte signature and overwrites the field at the offset in
    // little-endian order, so 1000 becomes E8 03 00 00. Only the first match changes, hence the
    // one-entry limit.
    auto patch = [&](const char* signature, std::size_t offset) {
        auto it = std::search(zip.begin(), zip.end(), signature, signature + 4);
        ASSERT_NE(it, zip.end());
        for (int i = 0; i < 4; ++i)
            it[static_cast<std::ptrdiff_t>(offset) + i] = static_cast<std::uint8_t>(size >> (8 * i));
    };
    // The zip format puts the uncompressed size 22 bytes into a local header and 24 bytes into a
    // central one.
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
}

class HostileBundles : public engine::testing::EngineTest {
  protected:
    engine::testing::TempFolder files;
};

TEST_F(HostileBundles, PeakMemoryStaysWithinTheCaps) {
    const std::string zeros4M(4 << 20, '\0');
    const std::string zeros200K(200 << 10, '\0');
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> write;
        const char* error;  // part of the error text; nullptr when it loads
    };
    Entries many;
    for (int i = 0; i < 24; ++i) many.push_back({"e" + std::to_string(i) + ".txt", zeros200K});
    const std::vector<Case> cases = {
        {"a file over the cap",
         [&](const std::string& p) { std::ofstream(p, std::ios::binary) << zeros4M << zeros4M; },
         "is larger than 1048576 bytes"},
        {"an entry over its cap",
         [&](const std::string& p) {
             engine::testing::MakeZip({{"big.txt", zeros4M}}, p);
         },
         "more than the cap of 262144"},
        {"entries together over the cap", [&](const std::string& p) { engine::testing::MakeZip(many, p); },
         "the entries inflate to more than the cap of 1048576 bytes"},
        {"an entry lying about its size",
         [&](const std::string& p) {
             auto zip = engine::testing::MakeZip({{"liar.txt", zeros4M}}, p);
             DeclareSize(zip, 1000);
             std::ofstream(p, std::ios::binary)
                 .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
         },
         "liar.txt: corrupt entry"},
        {"within the caps",
         [&](const std::string& p) {
             engine::testing::MakeZip({{"a.txt", zeros200K}, {"b.txt", zeros200K}, {"c.txt", zeros200K}}, p);
         },
         nullptr},
    };
    const AssetBundleSettings settings{kCap, kEntryCap, 1.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = files.str() + "/b.zip";
        c.write(path);
        const auto fileSize = static_cast<std::int64_t>(std::filesystem::file_size(path));
        LogCapture log;
        std::string error;
        {
            const std::int64_t base = g_current;
            g_peak = base;
            auto req = AssetBundle::LoadFromFileAsync(path, {}, settings);
            for (int i = 0; i < 10 && !req->isDone(); ++i) Frame();
            ASSERT_TRUE(req->isDone());
            error = req->error();
            if (Handle<AssetBundle> bundle = req->assetBundle()) {
                auto all = bundle->LoadAllAssetsAsync();
                for (int i = 0; i < 10 && !all->isDone(); ++i) Frame();
                ASSERT_TRUE(all->isDone());
                error = all->error();
            }
            const std::int64_t peak = g_peak - base;
            EXPECT_LE(peak, std::min<std::int64_t>(fileSize, kCap) + static_cast<std::int64_t>(kCap) + kSlack)
                << "peak " << peak << " bytes";
        }
        if (c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
        ResetForTests();
    }
}

}  // namespace
