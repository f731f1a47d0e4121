#pragma once

// The frame every long operation of the model shares: the core work runs on the model's own pool with the
// copies it was handed (a facade built there, never the model's), and everything that reads or sets a field
// runs on the main thread afterwards. `isWorking` stays set from beginLongTask() until the main-thread part
// has finished, so a page sees one busy stretch per task. Included only by the model's source files.

#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

#include "LumarcApp/Model/State/AppModel.hpp"

namespace lumarc {

template <class Work, class Finish>
auto AppModel::runLongTask(Work work, Finish finish) {
  using Value = std::invoke_result_t<Work&>;
  using Outcome = TaskOutcome<Value>;
  using Result = std::invoke_result_t<Finish&, Outcome>;
  // The worker catches everything itself: an exception must come back as data, not end the task unseen.
  QFuture<Outcome> worked = QtConcurrent::run(&longTaskPool_, [work = std::move(work)]() mutable -> Outcome {
    try {
      return Outcome{work(), nullptr};
    } catch (...) {
      return Outcome{std::nullopt, std::current_exception()};
    }
  });
  return worked.then(this, [this, finish = std::move(finish)](Outcome outcome) mutable -> Result {
    // The busy stretch ends however the main-thread part ends.
    struct EndWork {
      AppModel& model;
      ~EndWork() { model.setIsWorking(false); }
    } endWork{*this};
    return finish(std::move(outcome));
  });
}

}  // namespace lumarc
