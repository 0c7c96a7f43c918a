// Why the lean path declined a file, in a few words of its own: a static
// phrase set where the decline happens, never a title, a decrypted string
// or the password. Each thread keeps its own, so that the readers on other
// threads leave the walk's alone; the last one set is the one that stands,
// and run_lean clears it before the file and takes it after.
#pragma once

namespace lean_decline_detail {
inline thread_local const char* why = nullptr;
}

// Notes `reason` and returns false, for `return decline_because("...")`.
inline bool decline_because(const char* reason) {
    lean_decline_detail::why = reason;
    return false;
}

// Notes `reason` where the decline returns something other than false.
inline void note_decline(const char* reason) { lean_decline_detail::why = reason; }

// The reason noted last on this thread; null when none.
inline const char* noted_decline() { return lean_decline_detail::why; }

inline void clear_decline() { lean_decline_detail::why = nullptr; }
