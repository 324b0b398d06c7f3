// SPDX-License-Identifier: GPL-3.0-or-later
// What a workflow task reports and how it ends. Tasks run on a worker (in the window) or on the
// main thread (on the command line); they never touch a screen themselves but hand every effect
// to a sink, which the window posts to its UI thread in order and the command line prints.
#pragma once

#include "core/sequence_entry.h"
#include "history/draw_record.h"

#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tarvelio {

class QXCSequenceNumberConverter;
class QXCAbsoluteValueAnalyzer;
class QXCPredictionAnalyzer;
class QXCTenThousandAnalyzer;

// The four engines exist together or not at all: all are made by a successful update.
struct EngineSet {
  std::shared_ptr<const QXCSequenceNumberConverter> converter;
  std::shared_ptr<const QXCAbsoluteValueAnalyzer> analyzer;
  std::shared_ptr<const QXCPredictionAnalyzer> predictor;
  std::shared_ptr<const QXCTenThousandAnalyzer> ten_thousand_analyzer;
  const Game* game = &kQxcGame;  // the game they number, round and group for
};

class TaskSink {
 public:
  virtual ~TaskSink() = default;

  // A text for the result pane (the pane adds one line end).
  virtual void log(const std::string& text) = 0;
  virtual void store_draws(DrawList draws) = 0;
  virtual void store_sequences(SequenceList sequences) = 0;
  virtual void store_engines(EngineSet engines) = 0;
  // Refresh the summary of the loaded draws.
  virtual void update_info() = 0;
  // An information message box.
  virtual void show_info(const std::string& title, const std::string& text) = 0;
  // Whether whoever runs the task wants it to end early (the window is closing). A task that
  // waits on something slow polls it and then leaves by throwing Stopped (core/stop_check.h)
  // before it changes anything. The default never asks.
  virtual std::stop_token stop_token() const { return {}; }
};

// A task's failure with a description for the user; anything else thrown counts as one too.
// The one exception of the engine that carries an outcome: tasks throw it, the runners turn it
// into text.
class TaskFailure : public std::runtime_error {
 public:
  explicit TaskFailure(const std::string& message, std::string trace = {})
      : std::runtime_error(message), trace_(std::move(trace)) {}
  // The steps that led to the failure, for a diagnostic trace; empty when none were kept.
  const std::string& trace() const { return trace_; }

 private:
  std::string trace_;
};

enum class TaskEnd {
  completed,  // the task's report or effect was produced
  notice,     // a missing precondition was reported ("请先...") or nothing came of it
  failed      // the task failed; its description has been logged
};

}  // namespace tarvelio
