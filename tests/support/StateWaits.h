#pragma once

#include <limits>

namespace testsupport {

// The limit of a wait on the program's own state where only a hang is a fault (a decoder that has
// done its work, a program that has ended): a slow or busy machine takes what it takes, and a hang
// ends at the test function's time limit (QTEST_FUNCTION_TIMEOUT) with a stack trace.
constexpr int untilDone = std::numeric_limits<int>::max();

} // namespace testsupport
