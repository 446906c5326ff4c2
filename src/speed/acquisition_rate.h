#pragma once
// Which rate a two-microphone acquisition records at.
#include <functional>
#include <optional>
#include <vector>

// `preferred` when the input accepts it in stereo; otherwise the largest of
// `supported` that it accepts; nothing when it accepts none of them.
std::optional<int> choose_acquisition_rate(int preferred, const std::vector<int>& supported,
                                           const std::function<bool(int)>& accepts_stereo);
