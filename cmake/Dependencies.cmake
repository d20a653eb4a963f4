# Every Debian library the layers use, found once for the whole build (scripts/deps installs
# them). Layers link the targets named here.
#
# HALL_STATIC_DEPS links LuaJIT, ICU, SQLite, nettle and the C++ runtime statically where Debian
# ships their archives, and logs through spdlog and fmt as headers: the client then maps five fewer
# shared libraries and resolves about 5,000 fewer symbols before its first frame. libcrypto stays
# shared, since libzip (shared only) loads it anyway; the client's start calls nothing in it.
option(HALL_STATIC_DEPS "Link the C and C++ libraries statically where Debian ships archives" OFF)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

set(_hall_suffixes ${CMAKE_FIND_LIBRARY_SUFFIXES})
if(HALL_STATIC_DEPS)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a ${CMAKE_FIND_LIBRARY_SUFFIXES})
endif()
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(HALL_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(SQLite3 REQUIRED)
# Ed25519 and HMAC-SHA256 of the client's start (bundle signatures, the guarded settings store):
# nettle's public-key half over GMP.
pkg_check_modules(HALL_NETTLE REQUIRED IMPORTED_TARGET hogweed nettle)
find_library(HALL_GMP_LIBRARY gmp REQUIRED)
set(CMAKE_FIND_LIBRARY_SUFFIXES ${_hall_suffixes})
add_library(hall_nettle INTERFACE)
target_link_libraries(hall_nettle INTERFACE PkgConfig::HALL_NETTLE ${HALL_GMP_LIBRARY})

# The host logger's library: compiled spdlog, or its headers over header-only fmt.
add_library(hall_spdlog INTERFACE)
if(HALL_STATIC_DEPS)
  target_compile_definitions(hall_spdlog INTERFACE SPDLOG_FMT_EXTERNAL)
  target_link_libraries(hall_spdlog INTERFACE fmt::fmt-header-only Threads::Threads)
  add_link_options(-static-libstdc++ -static-libgcc)
else()
  find_package(spdlog REQUIRED)
  target_link_libraries(hall_spdlog INTERFACE spdlog::spdlog fmt::fmt)
endif()
