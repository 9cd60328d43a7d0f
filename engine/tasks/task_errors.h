#pragma once
// What the task runtime refuses. The messages are shown to the user as they
// are, so they name the task or snapshot in words a user can act on.

#include <stdexcept>
#include <string>

namespace kovela {

// No task or snapshot under that id.
class NotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The task exists but its state forbids the operation (it is still running).
class TaskStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kovela
