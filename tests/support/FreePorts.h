#pragma once

namespace testsupport {

// A page port P whose P + 1 is free as well, both on every address, and neither next to
// `avoid`; 0 when none was found.
int freePortPair(int avoid = -10);

} // namespace testsupport
