// Packs a game folder into a signed asset bundle, and makes the development key material.
//
//   hall_bundle keygen <key dir>
//       Makes <key dir>/bundle.key (Ed25519 private key, hex), bundle.pub (public key, hex) and
//       prefs.secret (settings store secret, hex) where they are missing; existing ones are kept.
//   hall_bundle pack <game folder> <bundle file> <private key file>
//       Zips the files that <game folder>/bundle.manifest lists (one path a line, '#' comments)
//       into <bundle file> and writes the detached signature to <bundle file>.sig. Every Lua file
//       listed (*.lua) must compile first: otherwise nothing is written and each error is named
//       with its file and line.
//   hall_bundle settings <key dir> <settings file>
//       Writes the program settings that trust the key: bundle_public_key and guarded_prefs_secret.
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <zip.h>

#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/BundleSignature.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Kaltrin::BundleSignature;

namespace {

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& path) {
    const Bytes b = ReadBytes(path);
    std::string s(b.begin(), b.end());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Written beside the target and renamed over it, so a reader never sees half a file.
void WriteAtomically(const fs::path& path, const std::string& data, bool secret) {
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
        if (secret) fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, path);
}

Bytes RandomBytes(std::size_t n) {
    Bytes b(n);
    if (RAND_bytes(b.data(), static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes");
    return b;
}

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

KeyPtr PrivateKey(const Bytes& seed) {
    return KeyPtr(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()),
                  &EVP_PKEY_free);
}

Bytes ReadSeed(const fs::path& keyFile) {
    const auto seed = BundleSignature::FromHex(ReadText(keyFile));
    if (!seed || seed->size() != 32) throw std::runtime_error(keyFile.string() + " holds no Ed25519 key");
    return *seed;
}

void Keygen(const fs::path& dir) {
    fs::create_directories(dir);
    const fs::path priv = dir / "bundle.key", pub = dir / "bundle.pub", secret = dir / "prefs.secret";
    if (!fs::exists(priv) || !fs::exists(pub)) {
        // A kept private key only gets its public key back: bundles signed with it stay valid.
        const bool kept = fs::exists(priv);
        const Bytes seed = kept ? ReadSeed(priv) : RandomBytes(32);
        KeyPtr key = PrivateKey(seed);
        Bytes raw(32);
        std::size_t len = raw.size();
        if (!key || EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &len) != 1) {
            throw std::runtime_error("cannot make an Ed25519 key");
        }
        if (!kept) WriteAtomically(priv, BundleSignature::ToHex(seed) + "\n", true);
        WriteAtomically(pub, BundleSignature::ToHex(raw) + "\n", false);
    }
    if (!fs::exists(secret)) WriteAtomically(secret, BundleSignature::ToHex(RandomBytes(32)) + "\n", true);
}

Bytes Sign(const Bytes& message, const fs::path& keyFile) {
    KeyPtr key = PrivateKey(ReadSeed(keyFile));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    Bytes sig(BundleSignature::kSignatureSize);
    std::size_t len = sig.size();
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig.data(), &len, message.data(), message.size()) != 1) {
        throw std::runtime_error("signing failed");
    }
    return sig;
}

std::vector<std::string> Manifest(const fs::path& folder) {
    std::ifstream in(folder / "bundle.manifest");
    if (!in) throw std::runtime_error("no bundle.manifest in " + folder.string());
    std::vector<std::string> entries;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Entries are relative paths inside the folder.
        const fs::path p(line);
        if (p.is_absolute() || line.find("..") != std::string::npos || line.find('\\') != std::string::npos) {
            throw std::runtime_error("manifest entry leaves the game folder: " + line);
        }
        entries.push_back(line);
    }
    return entries;
}

// Compiles (without running) every Lua entry; the errors read "<entry>:<line>: <message>".
void CheckScripts(const fs::path& folder, const std::vector<std::string>& entries) {
    std::unique_ptr<lua_State, decltype(&lua_close)> L(luaL_newstate(), &lua_close);
    if (!L) throw std::runtime_error("cannot make a Lua state to check the scripts");
    std::string errors;
    int failed = 0;
    for (const std::string& entry : entries) {
        if (fs::path(entry).extension() != ".lua") continue;
        const Bytes code = ReadBytes(folder / entry);
        const std::string chunkName = "@" + entry;
        if (luaL_loadbuffer(L.get(), reinterpret_cast<const char*>(code.data()), code.size(),
                            chunkName.c_str()) != 0) {
            const char* message = lua_tostring(L.get(), -1);
            errors += std::string("\n  ") + (message ? message : entry + ": does not compile");
            ++failed;
        }
        lua_settop(L.get(), 0);
    }
    if (failed > 0) {
        throw std::runtime_error(std::to_string(failed) + (failed == 1 ? " script does" : " scripts do") +
                                 " not compile; nothing was packed:" + errors);
    }
}

void Pack(const fs::path& folder, const fs::path& out, const fs::path& keyFile) {
    const std::vector<std::string> entries = Manifest(folder);
    CheckScripts(folder, entries);
    fs::create_directories(out.parent_path());
    const fs::path tmp = out.string() + ".tmp";
    fs::remove(tmp);
    int err = 0;
    zip_t* zip = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (zip == nullptr) throw std::runtime_error("cannot create " + tmp.string());
    std::vector<std::unique_ptr<Bytes>> keep;  // libzip reads the buffers at close
    for (const std::string& entry : entries) {
        keep.push_back(std::make_unique<Bytes>(ReadBytes(folder / entry)));
        zip_source_t* src = zip_source_buffer(zip, keep.back()->data(), keep.back()->size(), 0);
        const zip_int64_t index = src ? zip_file_add(zip, entry.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src) zip_source_free(src);
            zip_discard(zip);
            throw std::runtime_error("cannot add " + entry);
        }
        // A fixed time makes the same content give the same bundle bytes.
        zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), 1767225600, 0);
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw std::runtime_error("cannot write " + tmp.string());
    }
    const Bytes bundle = ReadBytes(tmp);
    const Bytes sig = Sign(bundle, keyFile);
    fs::rename(tmp, out);
    WriteAtomically(out.string() + std::string(BundleSignature::kSignatureSuffix),
                    std::string(sig.begin(), sig.end()), false);
}

void Settings(const fs::path& dir, const fs::path& out) {
    fs::create_directories(out.parent_path());
    std::ostringstream s;
    s << "# Development settings made by the build; never commit them.\n"
      << "bundle_public_key = " << ReadText(dir / "bundle.pub") << "\n"
      << "guarded_prefs_secret = " << ReadText(dir / "prefs.secret") << "\n";
    WriteAtomically(out, s.str(), true);
}

int Usage() {
    std::cerr << "usage: hall_bundle keygen <key dir>\n"
                 "       hall_bundle pack <game folder> <bundle file> <private key file>\n"
                 "       hall_bundle settings <key dir> <settings file>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "keygen") {
            Keygen(args[1]);
        } else if (args.size() == 4 && args[0] == "pack") {
            Pack(args[1], args[2], args[3]);
        } else if (args.size() == 3 && args[0] == "settings") {
            Settings(args[1], args[2]);
        } else {
            return Usage();
        }
    } catch (const std::exception& e) {
        std::cerr << "hall_bundle: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
