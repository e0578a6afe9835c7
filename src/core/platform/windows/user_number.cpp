/*
 * Derives a number for the current user from the last part of the account's security identifier,
 * for example 1001 for one ending in -1001; any failure gives 0.
 */
#include "core/platform/user_number.hpp"

#include <windows.h>

#include <vector>

namespace peakwell {

unsigned currentUserNumber() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return 0;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    unsigned number = 0;
    if (size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        // The identifier lies inside the buffer, so it is read before that goes.
        PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
        if (::IsValidSid(sid) && *::GetSidSubAuthorityCount(sid) > 0) {
            number = *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1U);
        }
    }
    ::CloseHandle(token);
    return number;
}

}  // namespace peakwell
