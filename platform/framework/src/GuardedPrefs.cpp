/*
 * Holds the process's settings store in a single slot and forwards reads and writes to it. An
 * access that finds the slot empty opens the store from the program settings and folders, so those
 * must be set first unless a file and secret were given explicitly.
 */
#include "framework/GuardedPrefs.h"

#include <memory>

#include "common/Errors.h"
#include "framework/AppFolders.h"
#include "framework/ProgramSettings.h"

namespace framework {

namespace {

std::unique_ptr<SettingsStore>& Slot() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

}  // namespace

SettingsStore& GuardedPrefs::Store() {
    auto& store = Slot();
    if (!store) {
        const auto secret = ProgramSettings::Get(kSettingsStoreSecretSetting);
        if (!secret || secret->empty()) {
            throw common::InvalidOperationException("GuardedPrefs: the program setting \"" +
                                                    std::string(kSettingsStoreSecretSetting) +
                                                    "\" is not set");
        }
        std::filesystem::path file(AppFolders::PersistentResourceFolder());
        // The slot is filled only once construction succeeds, so after a throw the next call tries
        // again.
        store = std::make_unique<SettingsStore>(file / kFileName, *secret);
    }
    return *store;
}

void GuardedPrefs::Open(std::filesystem::path file, std::string_view secret) {
    // The old store is destroyed first, so its kept values are written out before the new one
    // opens what may be the same file. References obtained from Store() end here.
    Slot().reset();
    Slot() = std::make_unique<SettingsStore>(std::move(file), secret);
}

void GuardedPrefs::Reset() {
    Slot().reset();
}

void GuardedPrefs::SetFloat(const std::string& key, float value) {
    Store().SetFloat(key, value);
}

float GuardedPrefs::GetFloat(const std::string& key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}

}  // namespace framework
