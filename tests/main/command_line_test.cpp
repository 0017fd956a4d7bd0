/*
 * Checks how a command line is either answered with text and an exit code or let through so the
 * program starts. Each table row is turned into a full argument list, passed to ReadCommandLine,
 * and compared with the returned answer. One separate test covers a list with no entries. The
 * tests share no state, so they can run in any order.
 */
#include "main/command_line.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

namespace {

struct ArgumentsCase {
  std::vector<const char*> arguments;  // after the program's name
  bool run_program;
  int exit_code;
  // Compared as a prefix, and only when run_program is false. An empty string there would match
  // any output, so a row that expects an answer needs real text.
  const char* printed;  // the start of standard output, or of standard error
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArgumentsCase. A row with --help and --version is shown as "zoo --help --version".
void PrintTo(const ArgumentsCase& c, std::ostream* os) {
  *os << "zoo";
  for (const char* argument : c.arguments) *os << ' ' << argument;
}

QStringList Arguments(const ArgumentsCase& c) {
  // The program's name takes index 0, as in argv, so the row's own arguments start at index 1.
  QStringList arguments{QStringLiteral("zoo")};
  for (const char* argument : c.arguments) arguments << QString::fromUtf8(argument);
  return arguments;
}

class CommandLineTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLineTest, AnswersOrStartsTheProgram) {
  const ArgumentsCase& c = GetParam();
  const CommandLineAnswer answer = ReadCommandLine(Arguments(c));
  EXPECT_EQ(answer.run_program, c.run_program);
  EXPECT_EQ(answer.exit_code, c.exit_code);
  // The expected texts contain Cyrillic, so they are decoded as UTF-8 before the comparison.
  const QString expected = QString::fromUtf8(c.printed);
  // The exit code picks the stream: 0 means standard output, anything else standard error. The
  // other stream must stay empty, and both must when the program starts.
  if (c.run_program) {
    EXPECT_TRUE(answer.standard_output.isEmpty());
    EXPECT_TRUE(answer.standard_error.isEmpty());
  } else if (c.exit_code == 0) {
    EXPECT_TRUE(answer.standard_output.startsWith(expected))
        << answer.standard_output.toStdString();
    EXPECT_TRUE(answer.standard_error.isEmpty());
  } else {
    EXPECT_TRUE(answer.standard_output.isEmpty());
    EXPECT_TRUE(answer.standard_error.startsWith(expected)) << answer.standard_error.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        // The windows start: no arguments, or only Qt's own options, which the
        // application object takes.
        ArgumentsCase{{}, true, 0, ""}, ArgumentsCase{{"-platform", "offscreen"}, true, 0, ""},
        ArgumentsCase{
            {"--platform", "xcb", "-style=fusion", "-reverse", "-display", ":1"}, true, 0, ""},
        ArgumentsCase{
            {"-style", "fusion", "-stylesheet", "zoo.qss", "-session", "1_2"}, true, 0, ""},
        // Answered in Russian, and the windows never start.
        ArgumentsCase{{"--help"}, false, 0, "Использование: zoo [параметры]\n"},
        ArgumentsCase{{"-h"}, false, 0, "Использование: zoo [параметры]\n"},
        ArgumentsCase{{"-platform", "offscreen", "--help"}, false, 0, "Использование: zoo"},
        ArgumentsCase{{"--help", "--version"}, false, 0, "Использование: zoo"},
        ArgumentsCase{{"--version"}, false, 0, "База Зоопарк " ZOO_VERSION "\n"},
        ArgumentsCase{{"-v"}, false, 0, "База Зоопарк " ZOO_VERSION "\n"},
        // Refused, also next to --help: the user mistyped something.
        ArgumentsCase{{"--bogus"}, false, 2, "zoo: неизвестный параметр «--bogus»\n"},
        ArgumentsCase{{"-x"}, false, 2, "zoo: неизвестный параметр «-x»\n"},
        ArgumentsCase{
            {"--help", "--colour=red"}, false, 2, "zoo: неизвестный параметр «--colour=red»\n"},
        ArgumentsCase{{"-hv"}, false, 2, "zoo: неизвестный параметр «-hv»\n"},
        ArgumentsCase{{"dannie.txt"}, false, 2, "zoo: лишний аргумент «dannie.txt»\n"},
        ArgumentsCase{{"--", "--help"}, false, 2, "zoo: лишний аргумент «--help»\n"},
        ArgumentsCase{{"--help=yes"}, false, 2, "zoo: неверные параметры «--help=yes»\n"},
        ArgumentsCase{{"-platform"}, false, 2, "zoo: неверные параметры «-platform»\n"}));

// The table cannot express this case, because Arguments puts "zoo" first even for an empty row.
TEST(CommandLineTest, StartsTheProgramWithoutAnyArgument) {
  // Some launchers pass no program name at all.
  EXPECT_TRUE(ReadCommandLine({}).run_program);
}

}  // namespace
