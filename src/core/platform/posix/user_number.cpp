/*
 * Gives the real user's number, not the effective one.
 */
#include "core/platform/user_number.hpp"

#include <unistd.h>

namespace peakwell {

unsigned currentUserNumber() { return static_cast<unsigned>(::getuid()); }

}  // namespace peakwell
