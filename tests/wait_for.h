// Waiting in tests: for a condition, never for a time.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

// Polls `condition` until it holds or `deadline` has passed. A test waits
// for what it needs (a window mapped, a pixel drawn, a child reaped, a file
// written) this way, never for a fixed time: on a busy machine any fixed
// time is too short. On failure the result names `what` it waited for.
// Usage: ASSERT_TRUE(WaitFor([&] { return ...; }, "the box drawn"));
::testing::AssertionResult WaitFor(const std::function<bool()>& condition, const std::string& what,
                                   std::chrono::milliseconds deadline = std::chrono::minutes(1));
