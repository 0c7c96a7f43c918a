// Bytes made a slice at a time on a few threads and taken in order on the
// calling one: the output's section and patched tables are made ahead of
// the writing, which takes each slice as soon as those before it are taken.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Makes slice k with make(k, out) (into an emptied buffer) for k from 0 to
// count - 1, on up to `threads` threads a few slices ahead, and gives each
// to take(k, bytes) in order on this thread. Stops at the first take that
// returns false, and returns false then. `make` must only read what it
// shares. With one thread, or none to be had, the slices are made here.
bool make_slices_in_order(size_t count, size_t threads,
                          const std::function<void(size_t, std::string*)>& make,
                          const std::function<bool(size_t, std::string_view)>& take);

// Threads worth making `count` slices of a quarter of a MiB or more on, here.
size_t slice_threads(size_t count);
