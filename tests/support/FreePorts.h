#pragma once

namespace testsupport {

// A page port P whose P + 1 is free as well, both on every address, and neither next to
// `avoid`; 0 when none was found. Both lie below the kernel's range for ports it picks itself,
// so no other program's listen or connection takes them between the probe and the test's use.
int freePortPair(int avoid = -10);

} // namespace testsupport
