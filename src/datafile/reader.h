// Reading a register from the bytes of a data file, shared by ParseDataFile
// and ReadDataFile. No Qt here.
#pragma once

#include <string_view>

#include "datafile/datafile.h"

namespace reader {

// ParseDataFile; `cut_short` says that the read bound may have cut the last
// character of `bytes` in two, which is then dropped.
DataFileResult ParseData(ZooTable& table, std::string_view bytes, bool cut_short);

// A failed command: the system's words for an errno value, the Russian
// reason for one of the data file's own codes.
DataFileResult Failure(int error_number);

}  // namespace reader
