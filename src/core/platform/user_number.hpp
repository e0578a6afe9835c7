#pragma once

namespace peakwell {

// A number that tells this computer's users apart and stays the same for a
// user from one login to the next: the user id on Unix, the user's relative
// id (the last part of their security identifier, 1001 and up for people)
// on Windows; 0 when the system does not say.
unsigned currentUserNumber();

}  // namespace peakwell
