// The message box that zoo.exe answers in when it has no console: its icon
// tells the user whether the program did what was asked or refused.
#include "main/command_line_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <QString>
#include <QStringList>
#include <vector>

namespace {

TEST(CommandLineBox, TellsAnAnswerFromARefusalByItsIcon) {
  struct Case {
    std::vector<const char*> arguments;  // after the program's name
    UINT icon;
  };
  const Case cases[] = {
      {{"--help"}, MB_ICONINFORMATION},
      {{"-v"}, MB_ICONINFORMATION},
      {{"-platform", "offscreen", "--version"}, MB_ICONINFORMATION},
      {{"--bogus"}, MB_ICONERROR},
      {{"--help", "--colour=red"}, MB_ICONERROR},
      {{"dannie.txt"}, MB_ICONERROR},
      {{"-platform"}, MB_ICONERROR},
  };
  for (const Case& c : cases) {
    QStringList arguments{QStringLiteral("zoo")};
    for (const char* argument : c.arguments) arguments << QString::fromUtf8(argument);
    SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
    const CommandLineAnswer answer = ReadCommandLine(arguments);
    ASSERT_FALSE(answer.run_program);
    const UINT style = CommandLineBoxStyle(answer);
    EXPECT_EQ(style & MB_ICONMASK, c.icon);
    EXPECT_EQ(style & MB_TYPEMASK, static_cast<UINT>(MB_OK));
  }
}

}  // namespace
