// A minimal PNG encoder for screenshots of the simulated host: 8-bit RGB,
// no filtering, the image data in stored (uncompressed) deflate blocks, so it
// needs no compression library. Files are larger than a compressor's, which
// does not matter for a handful of screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qnu::sim {

// `rgb`: rows top-down, 3 bytes per pixel; empty result for a size mismatch.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace qnu::sim
