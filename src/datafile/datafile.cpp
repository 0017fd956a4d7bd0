// Saving the register to the data file and loading it from there: the
// file's bytes are made and read by the record format's code (reader.h,
// record_format.h); what touches the system is datafile_os (file_system.h).
#include "datafile/datafile.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "datafile/file_system.h"
#include "datafile/reader.h"

using reader::Failure;
using reader::ParseData;

DataFileResult WriteDataFile(const ZooTable& table, const char* path) {
  try {
    return WriteWholeFile(path, FormatDataFile(table));
  } catch (const std::bad_alloc&) {
    return Failure(ENOMEM);
  }
}

DataFileResult WriteWholeFile(const char* path, std::string_view bytes) {
  try {
    const int error = datafile_os::SaveFile(path, bytes);
    if (error != 0) return Failure(error);
  } catch (const std::bad_alloc&) {
    return Failure(ENOMEM);
  }
  return {};
}

DataFileResult ReadDataFile(ZooTable& table, const char* path) {
  DataFileResult result;
  try {
    std::string bytes;
    const int error = datafile_os::ReadFileStart(path, kDataFileReadLimit, bytes);
    if (error == 0) {
      // Into a copy first: a load that fails midway leaves the register alone.
      ZooTable loaded = table;
      result = ParseData(loaded, bytes, bytes.size() == kDataFileReadLimit);
      if (result.ok) {
        table = loaded;
        return result;
      }
    } else {
      result = Failure(error);
    }
  } catch (const std::bad_alloc&) {
    result = Failure(ENOMEM);
  }
  std::fputs(OpenErrorMessage().c_str(), stdout);
  std::fflush(stdout);
  return result;
}
