#pragma once
// A picture's size from its file header, without decoding it.
#include <cstddef>
#include <cstdint>

// PNG (IHDR) or JPEG (first frame header). False when the bytes hold neither or the header is cut
// short or names an empty picture.
bool ReadImageSize(const uint8_t* data, size_t size, int& width, int& height);
