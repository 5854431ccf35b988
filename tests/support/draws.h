#pragma once

namespace morvessa::test {

// The uniform draw that makes a reel stop at `stop` (1..22).
inline double drawForStop(int stop) { return (stop - 0.5) / 22.0; }

} // namespace morvessa::test
