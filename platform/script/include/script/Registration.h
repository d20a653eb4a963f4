#pragma once
// Registration lists: each carries an order and yields a fresh array of registration callbacks,
// one per class. A new state runs every list, by ascending order, in one go.
#include <lua.hpp>

#include <string>
#include <vector>

namespace script {

// Registers one class in the state.
using RegisterFn = void (*)(lua_State*);
// Builds the list's callbacks; every call returns a new array.
using ListFn = std::vector<RegisterFn> (*)();

// The engine's lists, run first. The engine's list and the ads list are built in; the UI list
// is added by the library above that carries it (script/EngineUIExportList.h).
inline constexpr int kEngineOrder = 0;
inline constexpr int kEngineUIOrder = 1;
inline constexpr int kEngineAdsOrder = 2;

// Adds a list (a list of the same name is replaced).
void AddRegistrationList(const std::string& name, int order, ListFn list);
void RemoveRegistrationList(const std::string& name);

// Every list's callbacks, lists by ascending order (lists of equal order as they were added).
std::vector<RegisterFn> CollectRegistrations();

// The built-in lists.
std::vector<RegisterFn> EngineExportList();
std::vector<RegisterFn> EngineAdsExportList();

}  // namespace script
