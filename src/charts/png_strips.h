// SPDX-License-Identifier: GPL-3.0-or-later
// A PNG picture written a band of rows at a time, so that a picture far taller than any screen
// (a 走势图 of thousands of draws) is never held whole: each band is painted, its rows deflated
// into the file's bytes, and the band dropped. 8-bit RGB, no interlacing.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

namespace tarvelio {

class PngStrips {
 public:
  // A picture of `width` × `height` pixels; both at least 1.
  PngStrips(int width, int height);
  ~PngStrips();
  PngStrips(const PngStrips&) = delete;
  PngStrips& operator=(const PngStrips&) = delete;

  // The next rows, top to bottom: `band`'s first `rows` rows, `width` pixels of each (an RGB32
  // band is read quickest).
  void add(const QImage& band, int rows);
  // The whole file once every row has been added, or empty when rows are missing.
  std::string finish();

 private:
  void chunk(const char* type, const std::string& data);
  void deflate_into_data(int flush);

  struct Stream;
  std::unique_ptr<Stream> stream_;
  int width_;
  int height_;
  int rows_added_ = 0;
  std::string file_;
  std::string data_;   // compressed rows not yet in a chunk
  std::string above_;  // the last row added, as it is
};

}  // namespace tarvelio
