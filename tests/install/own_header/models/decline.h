// The consumer's own decline header, which shares its name with one of
// declfit's.
#pragma once

namespace consumer {

inline int DeclineOfTheConsumer() { return 42; }

}  // namespace consumer
