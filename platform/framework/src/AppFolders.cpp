/*
 * Keeps both application folders in one process-wide record, trimmed when set and checked when
 * read.
 */
#include "framework/AppFolders.h"

#include "common/Errors.h"

namespace framework {

namespace {

struct Folders {
    std::string persistent;
    std::string data;
};

Folders& State() {
    static Folders folders;
    return folders;
}

// "/data//" becomes "/data", while "/" stays whole because the loop stops at one character.
std::string WithoutTrailingSlash(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return std::string(folder);
}

// Empty stands for unset, so setting "" also leads to the throw. The result refers to the shared
// record itself, so a later set or reset changes what the caller sees.
const std::string& Required(const std::string& folder, const char* what) {
    if (folder.empty())
        throw common::InvalidOperationException(std::string("the ") + what + " has not been set");
    return folder;
}

}  // namespace

void AppFolders::SetPersistentResourceFolder(std::string_view folder) {
    State().persistent = WithoutTrailingSlash(folder);
}

void AppFolders::SetDataFolder(std::string_view folder) {
    State().data = WithoutTrailingSlash(folder);
}

const std::string& AppFolders::PersistentResourceFolder() {
    return Required(State().persistent, "persistent resource folder");
}

const std::string& AppFolders::DataFolder() {
    return Required(State().data, "data folder");
}

void AppFolders::Reset() {
    State() = Folders{};
}

}  // namespace framework
