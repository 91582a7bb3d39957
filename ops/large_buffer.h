// Memory for pictures and large tables.
#pragma once

#include <cstddef>

// Memory for a picture or a large table, to be freed with std::free; null
// when there is not enough. On Linux in huge pages when the system hands
// them out on request: with 4 KB pages a photograph costs thousands of page
// faults, and a table looked up at random as many address translations.
void* NewLargeBuffer(size_t bytes);
