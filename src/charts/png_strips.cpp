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
  // A chart's rows mostly repeat the row above: after the Up filter those parts are zeros, which
  // the fastest level packs nearly as well as the default one (a tenth larger) in half the time.
  if (deflateInit2(&stream_->z, Z_BEST_SPEED, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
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
  rows = std::min({rows, band.height(), height_ - rows_added_});
  const int width = std::min(width_, band.width());
  std::string line(static_cast<std::size_t>(width_) * 3 + 1, '\0');
  std::string filtered(line.size(), '\0');
  if (above_.size() != line.size()) above_.assign(line.size(), '\0');  // above the first: zeros
  const bool rgb32 = band.format() == QImage::Format_RGB32 ||
                     band.format() == QImage::Format_ARGB32 ||
                     band.format() == QImage::Format_ARGB32_Premultiplied;
  for (int y = 0; y < rows; ++y) {
    char* out = line.data() + 1;
    std::fill(line.begin() + 1 + 3 * width, line.end(), '\0');  // past a narrower band
    if (rgb32) {
      const auto* pixels = reinterpret_cast<const QRgb*>(band.constScanLine(y));
      for (int x = 0; x < width; ++x, out += 3) {
        out[0] = static_cast<char>(qRed(pixels[x]));
        out[1] = static_cast<char>(qGreen(pixels[x]));
        out[2] = static_cast<char>(qBlue(pixels[x]));
      }
    } else {
      for (int x = 0; x < width; ++x, out += 3) {
        const QRgb pixel = band.pixel(x, y);
        out[0] = static_cast<char>(qRed(pixel));
        out[1] = static_cast<char>(qGreen(pixel));
        out[2] = static_cast<char>(qBlue(pixel));
      }
    }
    // Filter 2 (Up): each byte less the one above it.
    filtered[0] = 2;
    for (std::size_t i = 1; i < line.size(); ++i) {
      filtered[i] = static_cast<char>(static_cast<unsigned char>(line[i]) -
                                      static_cast<unsigned char>(above_[i]));
    }
    above_.swap(line);
    z_stream& z = stream_->z;
    z.next_in = reinterpret_cast<Bytef*>(filtered.data());
    z.avail_in = static_cast<uInt>(filtered.size());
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
