#pragma once
// The settings store as the program and its scripts use it: one process-wide store, opened on
// first use at "<persistent resource folder>/GuardedPrefs.db" with the secret from the program
// setting "guarded_prefs_secret".
#include <filesystem>
#include <string>
#include <string_view>

#include "framework/SettingsStore.h"

namespace framework {

class GuardedPrefs {
  public:
    static constexpr const char* kScriptName = "GuardedPrefs";
    static constexpr std::string_view kFileName = "GuardedPrefs.db";

    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue);

    // The process's store; opened on first use. Throws common::InvalidOperationException when
    // the secret or the persistent resource folder has not been set.
    static SettingsStore& Store();
    // Uses this file and secret from now on (tests, or a program that keeps it elsewhere).
    static void Open(std::filesystem::path file, std::string_view secret);
    // Closes the store; the next use opens it again.
    static void Reset();

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&GuardedPrefs::SetFloat>("SetFloat");
        d.template staticMethod<&GuardedPrefs::GetFloat>("GetFloat");
    }
};

}  // namespace framework
