// Saving the register to the data file and loading it from there: the
// file's bytes are made and read by the record format's code (reader.h,
// record_format.h); what touches the system is datafile_os (file_system.h).
#include "datafile/datafile.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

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

DataFileResult ReadDataFileBytes(std::string& bytes, const char* path) {
  try {
    const int error = datafile_os::ReadFileStart(path, kDataFileReadLimit, bytes);
    if (error != 0) return Failure(error);
  } catch (const std::bad_alloc&) {
    return Failure(ENOMEM);
  }
  return {};
}

DataFileResult ParseReadBytes(ZooTable& table, std::string_view bytes) {
  return ParseData(table, bytes, bytes.size() == kDataFileReadLimit);
}

DataFileResult ReadDataFile(ZooTable& table, const char* path, std::string* bytes_read) {
  DataFileResult result;
  try {
    std::string bytes;
    result = ReadDataFileBytes(bytes, path);
    if (result.ok) {
      // Into a copy first: a load that fails midway leaves the register alone.
      ZooTable loaded = table;
      result = ParseReadBytes(loaded, bytes);
      if (result.ok) {
        table = loaded;
        if (bytes_read != nullptr) *bytes_read = std::move(bytes);
        return result;
      }
    }
  } catch (const std::bad_alloc&) {
    result = Failure(ENOMEM);
  }
  std::fputs(OpenErrorMessage().c_str(), stdout);
  std::fflush(stdout);
  return result;
}
