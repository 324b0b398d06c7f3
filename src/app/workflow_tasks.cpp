/*
 * Numbers the draws for the result pane, and wraps tasks so that whatever they throw becomes a
 * logged message and a failed end. A task returns its own end otherwise.
 */
#include "app/workflow_tasks.h"

#include "app/reports.h"
#include "core/qxc_core_algorithm.h"

namespace tarvelio {

TaskEnd run_task(TaskSink& sink, const std::function<TaskEnd()>& task) {
  try {
    return task();
  } catch (const std::exception& e) {
    sink.log(std::string("错误：") + e.what());
  } catch (...) {
    sink.log("错误：未知错误");
  }
  return TaskEnd::failed;
}

TaskEnd sequence_task(const DrawList& draws, const EngineSet& engines, TaskSink& sink) {
  if (!draws || draws->empty()) {
    sink.log("请先更新数据");
    return TaskEnd::notice;
  }
  if (!engines.converter) throw TaskFailure("序列号转换器尚未创建，请先完成第一步：更新数据");

  auto entries = std::make_shared<std::vector<SequenceEntry>>();
  std::vector<const DrawRecord*> sources;
  entries->reserve(draws->size());
  sources.reserve(draws->size());
  for (const DrawRecord& draw : *draws) {
    // Draws the converter gives no number for are left out of both lists, which keeps them aligned
    // for the report.
    if (const auto s =
            engines.converter->encode_to_sequence(draw.front_numbers, draw.back_number)) {
      entries->push_back(SequenceEntry{draw.issue, draw.date, *s});
      sources.push_back(&draw);
    }
  }
  // The list goes to the sink before the check for emptiness, so an empty one is stored too.
  sink.store_sequences(entries);
  if (entries->empty()) throw TaskFailure("没有可以序列号化的开奖数据");
  sink.log(sequencing_report(*entries, sources));
  return TaskEnd::completed;
}

}  // namespace tarvelio
