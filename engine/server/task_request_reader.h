#pragma once
// The body of POST /api/drawing/start, checked key by key into the runtime's
// TaskRequest. A request that passes is safe to run: every value has its type
// and range. Snapshots hold the same body and are read back through here.

#include "common/records.h"
#include "tasks/task_request.h"

namespace kovela::server {

// Throws RequestError (status 400) naming the first key that is missing,
// has the wrong type or an impossible value.
TaskRequest readTaskRequest(const ojson& body);

// The DWG converter settings "oda_path", "oda_version" and "oda_timeout" of
// `obj` (a task's "extra", or a preview request), each kept from `into` when
// missing. Throws RequestError as readTaskRequest does.
void readConverterSettings(const ojson& obj, TaskExtra& into);

// Reads the task option "after_task". Members of another type read as unset
// (only the JSON value true switches renaming on); unknown members are ignored.
AfterTaskConfig readAfterTask(const ojson& option);

}  // namespace kovela::server
