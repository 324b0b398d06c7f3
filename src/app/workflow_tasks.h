// The five workflow commands as plain functions of their inputs, shared by the window (which
// runs them on a worker) and the command line. Every visible effect goes through the sink;
// a failure is thrown and turned into text by the runners below.
#pragma once

#include "app/task_sink.h"

#include <functional>
#include <string>

namespace tarvelio {

// Runs a task; a failure becomes "错误：{message}" in the sink.
TaskEnd run_task(TaskSink& sink, const std::function<TaskEnd()>& task);

// Numbers every draw, stores the new sequence list and reports.
TaskEnd sequence_task(const DrawList& draws, const EngineSet& engines, TaskSink& sink);

}  // namespace tarvelio
