#pragma once
// Where a game's bundle and built-in scripts live. Game names and folder names become parts of
// file paths, so a name that could leave its folder ("..", a separator, anything but letters,
// digits, '_' and '-') is refused with common::ArgumentException.
#include <optional>
#include <string>
#include <string_view>

namespace Kaltrin {

class PathManager {
  public:
    static constexpr const char* kScriptName = "Kaltrin.PathManager";
    static constexpr const char* GameAssetBundlePrefix = "game";

    // <persistent resource folder>/Games/
    static std::string GetAssetBundleDir();
    static std::string GetAssetBundleDirForGame(std::string_view gameName);
    static std::string GetAssetBundleNameForGame(std::string_view gameName);
    // <persistent resource folder>/Games/<game in lower case>/game.<game in lower case>
    static std::string GetAssetBundlePathForGame(std::string_view gameName);
    // None (after an error line with the call stack) for an empty or absent name.
    static std::optional<std::string> GetAssetBundlePackPathForGame(
        const std::optional<std::string>& gameName);
    // <data folder>/Games/<game>/Lua/, case kept.
    static std::string GetBuiltinLuaDirForGame(std::string_view gameName);
    static std::string GetBuiltinLuaCommonDirForGame(std::string_view gameName);
    static std::string GetBuiltinLuaSubDirForGame(std::string_view gameName, std::string_view dirName);
    static std::string GetCompiledLuaDirForGame(std::string_view gameName);

    // Whether `name` may stand as one path segment: not empty, only ASCII letters, digits, '_'
    // and '-' (which also rules out separators and "..").
    static bool IsSafeName(std::string_view name);
    // Throws common::ArgumentException naming `what` when `name` is not safe.
    static void CheckSafeName(std::string_view name, std::string_view what);

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&PathManager::GetAssetBundleDir>("GetAssetBundleDir");
        d.template staticMethod<&PathManager::GetAssetBundlePackPathForGame>("GetAssetBundlePackPathForGame");
        d.template staticMethod<&PathManager::GetAssetBundleDirForGame>("GetAssetBundleDirForGame");
        d.template staticMethod<&PathManager::GetAssetBundleNameForGame>("GetAssetBundleNameForGame");
        d.template staticMethod<&PathManager::GetAssetBundlePathForGame>("GetAssetBundlePathForGame");
        d.template staticMethod<&PathManager::GetBuiltinLuaDirForGame>("GetBuiltinLuaDirForGame");
        d.template staticMethod<&PathManager::GetBuiltinLuaCommonDirForGame>("GetBuiltinLuaCommonDirForGame");
        d.template staticMethod<&PathManager::GetBuiltinLuaSubDirForGame>("GetBuiltinLuaSubDirForGame");
        d.template staticMethod<&PathManager::GetCompiledLuaDirForGame>("GetCompiledLuaDirForGame");
        d.template staticProperty<&PathManager::Prefix>("GameAssetBundlePrefix");
    }

  private:
    static std::string Prefix() { return GameAssetBundlePrefix; }
};

}  // namespace Kaltrin
