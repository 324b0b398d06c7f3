// SPDX-License-Identifier: GPL-3.0-or-later
// How a long computation is asked to end early: it polls a std::stop_token now and then and, once
// stop is requested, leaves by throwing Stopped. Only whoever requested the stop catches it; a
// default (empty) token never asks, so callers that pass none see no change.
#pragma once

#include <cstdint>
#include <exception>
#include <stop_token>
#include <utility>

namespace tarvelio {

// Thrown out of a computation whose stop was requested; it has no result.
struct Stopped : std::exception {
  const char* what() const noexcept override { return "stopped"; }
};

// Polls a token in a tight loop: one atomic read every `stride` calls, so that the check costs
// nothing measurable while a requested stop is still seen within a few thousand iterations.
class StopCheck {
 public:
  explicit StopCheck(std::stop_token token, std::uint32_t stride = 4096)
      : token_(std::move(token)), stride_(stride > 0 ? stride : 1), countdown_(stride_) {}

  // Once per iteration.
  void operator()() {
    if (--countdown_ != 0) return;
    countdown_ = stride_;
    now();
  }

  // Between phases of a computation.
  void now() const {
    if (token_.stop_requested()) throw Stopped{};
  }

  const std::stop_token& token() const { return token_; }

  // `less` that polls as well: one sort of a million items alone takes a noticeable time. A
  // sort left by Stopped leaves its range in some order, which nobody reads.
  template <typename Less>
  auto polling(Less less) {
    return [this, less](const auto& a, const auto& b) {
      (*this)();
      return less(a, b);
    };
  }

 private:
  std::stop_token token_;
  std::uint32_t stride_;
  std::uint32_t countdown_;
};

}  // namespace tarvelio
