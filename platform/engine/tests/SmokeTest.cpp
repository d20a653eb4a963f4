/*
 * Checks that the engine links into a test program and can reset.
 */
#include <engine/Engine.h>
#include <gtest/gtest.h>
TEST(EngineSmoke, Builds) {
    engine::ResetForTests();
}
