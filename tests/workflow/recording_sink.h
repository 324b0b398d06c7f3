// SPDX-License-Identifier: GPL-3.0-or-later
// A sink that keeps every effect of a task in order, for tests of the workflow tasks.
#pragma once

#include "workflow/task_sink.h"

#include <stop_token>
#include <string>
#include <vector>

namespace tarvelio::test {

class RecordingSink : public TaskSink {
 public:
  void log(const std::string& text) override { events.push_back("log:" + text); }
  void store_draws(DrawList d) override {
    draws = std::move(d);
    events.push_back("store_draws");
  }
  void store_sequences(SequenceList s) override {
    sequences = std::move(s);
    events.push_back("store_sequences");
  }
  void store_engines(EngineSet e) override {
    engines = std::move(e);
    events.push_back("store_engines");
  }
  void update_info() override { events.push_back("update_info"); }
  void show_info(const std::string& title, const std::string& text) override {
    events.push_back("box:" + title + ":" + text);
  }
  std::stop_token stop_token() const override { return stop.get_token(); }

  // The texts logged, in order.
  std::vector<std::string> logs() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e.starts_with("log:")) out.push_back(e.substr(4));
    }
    return out;
  }

  std::vector<std::string> events;
  DrawList draws;
  SequenceList sequences;
  EngineSet engines;
  std::stop_source stop;  // what the task is told through stop_token()
};

}  // namespace tarvelio::test
