#pragma once
#include <cstddef>
#include <vector>

namespace wreckroom {

// A model input of [height, width, channels] elements, row 0 the picture's top row.
template <class T>
struct ImageTensor {
  int height = 0;
  int width = 0;
  int channels = 0;
  std::vector<T> data;

  ImageTensor() = default;
  ImageTensor(int height, int width, int channels)
      : height(height),
        width(width),
        channels(channels),
        data(static_cast<std::size_t>(height) * static_cast<std::size_t>(width) * static_cast<std::size_t>(channels)) {}

  T& at(int row, int x, int channel) {
    return data[(static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                    static_cast<std::size_t>(channels) +
                static_cast<std::size_t>(channel)];
  }
};

}  // namespace wreckroom
