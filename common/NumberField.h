// Number fields of dialogs, read as the platform reads a numeric entry: one number with optional
// blanks around it. Text that is not a finite number (empty, "abc", "70abc", "1 2", "inf") is
// refused, so the dialog can report it instead of taking a part of it.
#pragma once

#include <string>

// True and value set when text is one finite number; false and value untouched otherwise.
bool ParseFieldDouble(const std::string& text, double& value);
