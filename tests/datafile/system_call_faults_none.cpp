// The fault layer where the data file's system calls cannot be wrapped
// (Windows): it plants nothing, and says so.
#include "system_call_faults.h"

namespace system_call_faults {

bool Available() {
  return false;
}

void FailEvery(const std::string& /*call*/, int /*error*/) {}

void NoUnnamedFiles(bool /*on*/) {}

int UmaskCalls() {
  return 0;
}

std::vector<std::string> Calls() {
  return {};
}

void ForgetCalls() {}

void OnCreate(std::function<void(const char* name)> /*hook*/) {}

void OnFileSync(std::function<void()> /*hook*/) {}

void BeforeRename(std::function<void(const char* from, const char* to)> /*hook*/) {}

void BeforeRenameIn(
    std::function<void(int from_directory, const char* from, const char* to)> /*hook*/) {}

}  // namespace system_call_faults
