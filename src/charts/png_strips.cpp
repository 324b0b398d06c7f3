// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/png_strips.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tarvelio {

namespace {

// A chunk's data is flushed into the file once this much has been deflated.
constexpr std::size_t kChunkBytes = 1 << 16;

void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

struct PngStrips::Stream {
  z_stream z{};
};

PngStrips::PngStrips(int width, int height)
    : stream_(std::make_unique<Stream>()),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)) {
  if (deflateInit(&stream_->z, Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("无法压缩图片");
  }
  file_ = std::string("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  append_u32(header, static_cast<std::uint32_t>(width_));
  append_u32(header, static_cast<std::uint32_t>(height_));
  header += static_cast<char>(8);  // bits per sample
  header += static_cast<char>(2);  // RGB
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
  chunk("IHDR", header);
}

PngStrips::~PngStrips() { deflateEnd(&stream_->z); }

void PngStrips::chunk(const char* type, const std::string& data) {
  append_u32(file_, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = file_.size();
  file_.append(type, 4);
  file_ += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(file_.data() + start);
  append_u32(file_, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), bytes,
                                                     static_cast<uInt>(file_.size() - start))));
}

void PngStrips::deflate_into_data(int flush) {
  std::array<char, 1 << 15> out{};
  z_stream& z = stream_->z;
  do {
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    data_.append(out.data(), out.size() - z.avail_out);
  } while (z.avail_out == 0);
  if (data_.size() >= kChunkBytes || flush == Z_FINISH) {
    chunk("IDAT", data_);
    data_.clear();
  }
}

void PngStrips::add(const QImage& band, int rows) {
  const QImage rgb =
      band.format() == QImage::Format_RGB888 ? band : band.convertToFormat(QImage::Format_RGB888);
  rows = std::min({rows, rgb.height(), height_ - rows_added_});
  const auto row_bytes = static_cast<std::size_t>(width_) * 3;
  std::string line(row_bytes + 1, '\0');  // filter type 0: the row as it is
  for (int y = 0; y < rows; ++y) {
    std::copy_n(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                std::min(row_bytes, static_cast<std::size_t>(rgb.bytesPerLine())),
                line.begin() + 1);
    z_stream& z = stream_->z;
    z.next_in = reinterpret_cast<Bytef*>(line.data());
    z.avail_in = static_cast<uInt>(line.size());
    deflate_into_data(Z_NO_FLUSH);
  }
  rows_added_ += rows;
}

std::string PngStrips::finish() {
  if (rows_added_ < height_) return {};
  stream_->z.avail_in = 0;
  deflate_into_data(Z_FINISH);
  chunk("IEND", {});
  return std::move(file_);
}

}  // namespace tarvelio
