#pragma once
// How a simulated controller tells which firmware it was given: the images
// the project's fixtures make open their driver part with a 16-byte mark and
// the version text (16 bytes, NUL-padded). A controller that commits such an
// image reports that version afterwards.

namespace sim {

inline constexpr char ImageVersionMark[16] = {'E', 'S', 'C', 'D', 'E', 'S', 'K', '-',
                                              'F', 'W', '-', 'I', 'M', 'A', 'G', 'E'};
constexpr int ImageVersionFieldSize = 16;

} // namespace sim
