/*
 * Builds the folder and file paths of a game's asset bundles and Lua scripts. Game names pass
 * through Game, which throws unless they are made of ASCII letters, digits, '_' and '-', so a name
 * stays one path segment. Bundle paths use the name in lower case, while Lua paths keep its case.
 */
#include "host/PathManager.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "common/Errors.h"
#include "framework/AppFolders.h"
#include "framework/HostLog.h"

namespace Kaltrin {

namespace {

// ASCII only and independent of the locale, which is enough for names that passed CheckSafeName.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string Game(std::string_view name) {
    PathManager::CheckSafeName(name, "game name");
    return std::string(name);
}

std::string CallStack() {
    void* frames[32];
    const int n = backtrace(frames, 32);
    // backtrace_symbols returns one malloc block for all the strings, so a single free releases
    // them.
    std::unique_ptr<char*, decltype(&std::free)> names(backtrace_symbols(frames, n), &std::free);
    std::string out;
    // Starts at 1 to leave out this function's own frame. names is null when backtrace_symbols
    // fails, and the text is then empty.
    for (int i = 1; names && i < n; ++i) {
        out += "  at ";
        out += names.get()[i];
        out += '\n';
    }
    return out;
}

}  // namespace

bool PathManager::IsSafeName(std::string_view name) {
    if (name.empty()) return false;
    // The dot and the slash are refused, so ".." cannot be a name.
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

void PathManager::CheckSafeName(std::string_view name, std::string_view what) {
    if (!IsSafeName(name)) {
        throw common::ArgumentException(std::string("Invalid ") + std::string(what) + " \"" +
                                        std::string(name) +
                                        "\": only letters, digits, '_' and '-' are allowed");
    }
}

std::string PathManager::GetAssetBundleDir() {
    return framework::AppFolders::PersistentResourceFolder() + "/Games/";
}

std::string PathManager::GetAssetBundleDirForGame(std::string_view gameName) {
    return GetAssetBundleDir() + Lower(Game(gameName)) + "/";
}

std::string PathManager::GetAssetBundleNameForGame(std::string_view gameName) {
    return std::string(GameAssetBundlePrefix) + "." + Lower(Game(gameName));
}

std::string PathManager::GetAssetBundlePathForGame(std::string_view gameName) {
    return GetAssetBundleDirForGame(gameName) + GetAssetBundleNameForGame(gameName);
}

std::optional<std::string> PathManager::GetAssetBundlePackPathForGame(
    const std::optional<std::string>& gameName) {
    // Only a missing or empty name is logged and answered with nullopt; one with a refused
    // character throws, as in the other functions. "Chess" gives a path ending in
    // "/Games/chess.zip".
    if (!gameName || gameName->empty()) {
        framework::HostLog::Error("GetAssetBundlePackPathForGame gameName is null \n" + CallStack());
        return std::nullopt;
    }
    return GetAssetBundleDir() + Lower(Game(*gameName)) + ".zip";
}

std::string PathManager::GetBuiltinLuaDirForGame(std::string_view gameName) {
    return framework::AppFolders::DataFolder() + "/Games/" + Game(gameName) + "/Lua/";
}

std::string PathManager::GetBuiltinLuaCommonDirForGame(std::string_view gameName) {
    return GetBuiltinLuaDirForGame(gameName) + "LuaCommon/";
}

std::string PathManager::GetBuiltinLuaSubDirForGame(std::string_view gameName, std::string_view dirName) {
    CheckSafeName(dirName, "folder name");
    return GetBuiltinLuaDirForGame(gameName) + std::string(dirName) + "/";
}

std::string PathManager::GetCompiledLuaDirForGame(std::string_view gameName) {
    return framework::AppFolders::DataFolder() + "/Games/" + Game(gameName) + "/LuaBuild/";
}

}  // namespace Kaltrin
