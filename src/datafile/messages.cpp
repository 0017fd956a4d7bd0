// Every sentence about the data file that the keeper reads, in Russian
// (UTF-8): why a command failed, and what a load found wrong with the file.
// The file's name and the register's size come from their constants, so a
// message never tells something other than what the program does.
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/file_system.h"
#include "datafile/record_format.h"
#include "text/character_names.h"
#include "text/numerals.h"

namespace {

// A file's name ("dannie.txt" unless told) in the quotes the messages put
// around it.
std::string QuotedFileName(std::string_view name = kDataFileName) {
  std::string quoted = "\"";
  quoted += name;
  quoted += '"';
  return quoted;
}

// The sentence a failed load begins with; standard output gets it too.
std::string OpenErrorText() {
  return "Ошибка открытия файла " + QuotedFileName();
}

using text::AfterNumeral;

// Lines for a message: "5", "5, 11", "5, 11, 17, 23, 29 и ещё 2".
std::string LineList(const std::vector<std::int32_t>& lines) {
  constexpr std::size_t kMostNamed = 5;
  std::string list;
  const std::size_t shown = std::min(lines.size(), kMostNamed);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(lines[i]);
  }
  if (lines.size() > shown) list += " и ещё " + std::to_string(lines.size() - shown);
  return list;
}

// "в строке 5" or "в строках 5, 11": one line or a list of them.
std::string InLines(const std::vector<std::int32_t>& lines) {
  return (lines.size() == 1 ? "в строке " : "в строках ") + LineList(lines);
}

std::vector<std::string> DamageParts(const FileDamage& damage) {
  std::vector<std::string> parts;
  const std::string announced = std::to_string(damage.announced);
  const std::string most = std::to_string(MaxRecords);
  if (damage.announced > damage.records) {
    parts.push_back("в первой строке число записей " + announced +
                    (damage.records == 0
                         ? ", а записей в файле нет"
                         : ", а в файле их только " + std::to_string(damage.records)));
  } else if (damage.announced > MaxRecords) {
    parts.push_back("в первой строке число записей " + announced + ", а реестр вмещает не больше " +
                    most + ": загружены первые " + most);
  }
  if (damage.cut_record != 0) {
    parts.push_back("файл обрывается на строке " + std::to_string(damage.cut_line) + ", в записи " +
                    std::to_string(damage.cut_record));
  }
  if (damage.extra_from != 0 && damage.announced <= MaxRecords) {
    parts.push_back("после строки " + std::to_string(record_format::RegisterEnd(damage.announced)) +
                    " есть ещё строки, они не загружены: в первой строке число записей " +
                    announced);
  }
  if (!damage.no_number.empty()) parts.push_back("нет числа " + InLines(damage.no_number));
  if (!damage.more_than_number.empty()) {
    parts.push_back("после числа лишний текст " + InLines(damage.more_than_number));
  }
  if (!damage.out_of_range.empty()) {
    parts.push_back("число вне допустимых пределов " + InLines(damage.out_of_range));
  }
  if (!damage.too_long.empty()) {
    parts.push_back("текст длиннее поля, он обрезан " + InLines(damage.too_long));
  }
  if (!damage.nul_byte.empty()) {
    parts.push_back("текст обрезан на нулевом байте " + InLines(damage.nul_byte));
  }
  if (!damage.rounded.empty()) {
    parts.push_back("вес округлён до шести знаков после точки " + InLines(damage.rounded));
  }
  return parts;
}

std::string DamageNotice(const FileDamage& damage) {
  std::string notice = "Файл " + QuotedFileName() + " повреждён: ";
  const std::vector<std::string> parts = DamageParts(damage);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) notice += "; ";
    notice += parts[i];
  }
  return notice +
         ". Записи загружены в том виде, в каком их удалось прочитать; проверьте их, прежде "
         "чем сохранять.";
}

// Bytes (UTF-16: code units) that are no text of the file's encoding. The
// pronoun stands for the bytes themselves, not for the numeral: one byte is
// "он", 21 bytes are "они".
std::string InvalidNotice(const DataFileResult& result) {
  const std::size_t n = result.invalid;
  const bool utf16 = result.encoding == FileEncoding::kUtf16;
  const char* noun = utf16 ? AfterNumeral(n, "знак", "знака", "знаков")
                           : AfterNumeral(n, "байт", "байта", "байтов");
  return "В файле " + QuotedFileName() + " " + std::to_string(n) + " " + noun +
         AfterNumeral(n, " не читается", " не читаются", " не читаются") + " как текст " +
         (utf16 ? "UTF-16" : "UTF-8") + " (" +
         (result.invalid_lines.size() == 1 ? "строка " : "строки ") +
         LineList(result.invalid_lines) + "). В записях " +
         (n == 1 ? "он заменён" : "они заменены") + " знаком «?».";
}

// The program's one table of reasons. Values a user need not tell apart
// share their words. Some values are not on every system, and some are one
// value on one system and two on another (ENOTSUP and EOPNOTSUPP, EAGAIN
// and EWOULDBLOCK); a value met twice is found at its first entry. Values
// the system side folds into another (file_system.h: a full quota, a
// device without a driver) never reach the table.
struct Reason {
  int error;
  const char* words;
};

constexpr Reason kReasons[] = {
    {kNoRegisterError, "в файле нет данных реестра"},
    {kUntrustedLinkError, "это символическая ссылка другого пользователя в общей папке"},
    {kFileInUseError, "файл открыт другой программой"},
    {kReadOnlyFileError, "файл только для чтения"},
    {ENOENT, "файл не найден"},
    {EACCES, "нет доступа"},
    {EPERM, "нет доступа"},
    {EISDIR, "это папка, а не файл"},
    {EINVAL, "это не обычный файл"},
    {ESPIPE, "это не обычный файл"},
    {ENOSPC, "на диске нет места"},
    {EROFS, "диск доступен только для чтения"},
    {EIO, "ошибка ввода-вывода"},
#ifdef EREMOTEIO
    {EREMOTEIO, "ошибка ввода-вывода"},
#endif
#ifdef EUCLEAN
    {EUCLEAN, "файловая система повреждена"},
#endif
#ifdef ENOMEDIUM
    {ENOMEDIUM, "в устройстве нет носителя"},
#endif
#ifdef ESTALE
    {ESTALE, "сетевой диск недоступен"},
#endif
    {ENOTCONN, "сетевой диск недоступен"},
    {ETIMEDOUT, "сетевой диск не отвечает"},
    {ENOLCK, "не удалось заблокировать файл"},
    {EDEADLK, "не удалось заблокировать файл"},
    {EXDEV, "файл нельзя перенести на другой диск"},
    {ECANCELED, "операция отменена"},
    {ENOMEM, "недостаточно памяти"},
    {ELOOP, "слишком много символических ссылок"},
    {ENOTDIR, "часть пути не является папкой"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {EFBIG, "файл слишком велик"},
    {EOVERFLOW, "файл слишком велик"},
    {EMFILE, "открыто слишком много файлов"},
    {ENFILE, "открыто слишком много файлов"},
    {EBUSY, "файл занят другой программой"},
    {ETXTBSY, "файл занят другой программой"},
    {EAGAIN, "файл занят другой программой"},
    {EWOULDBLOCK, "файл занят другой программой"},
    {EEXIST, "не удалось создать временный файл"},
    {EMLINK, "у файла слишком много ссылок"},
    {EINTR, "операция прервана"},
    {EOPNOTSUPP, "файловая система не поддерживает эту операцию"},
    {ENOTSUP, "файловая система не поддерживает эту операцию"},
    {ENOSYS, "файловая система не поддерживает эту операцию"},
};
}  // namespace

std::string FailureReason(int error_number) {
  const auto* found = std::find_if(std::begin(kReasons), std::end(kReasons),
                                   [&](const Reason& r) { return r.error == error_number; });
  if (found != std::end(kReasons)) return found->words;
  return "системная ошибка № " + std::to_string(error_number);
}

std::string SystemFailureReason(int error_number) {
  return FailureReason(datafile_os::Explained(error_number));
}

std::string MissingCharactersNotice(const std::vector<std::string>& missing) {
  constexpr std::size_t kMostNamed = 20;
  return "В файле " + QuotedFileName() + " есть знаки, которых нет в кодировке Windows-1251: " +
         text::ListCharacters(missing, kMostNamed) + ". В записях они заменены знаком «?».";
}

std::string LoadNotice(const DataFileResult& result) {
  std::vector<std::string> paragraphs;
  if (result.damage.Any()) paragraphs.push_back(DamageNotice(result.damage));
  if (result.invalid > 0) paragraphs.push_back(InvalidNotice(result));
  if (!result.missing.empty()) paragraphs.push_back(MissingCharactersNotice(result.missing));
  std::string notice;
  for (const std::string& paragraph : paragraphs) {
    if (!notice.empty()) notice += "\n\n";
    notice += paragraph;
  }
  return notice;
}

std::string OpenErrorMessage() {
  return "\n " + OpenErrorText() + " ";
}

std::string LoadFailureMessage(const DataFileResult& result) {
  return OpenErrorText() + ": " + FailureReason(result.error_number) + ".";
}

std::string SaveFailureMessage(const DataFileResult& result, std::string_view file_name) {
  return "Ошибка записи файла " + QuotedFileName(file_name) + ": " +
         FailureReason(result.error_number) + ". Прежний файл не изменён.";
}
