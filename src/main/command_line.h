// The program's command line: --help and --version, answered before any
// window or platform plugin exists, so that they work without a display.
#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the program.
struct CommandLineAnswer {
  // True: start the windows. False: print the texts below and end with
  // exit_code.
  bool run_program = true;
  int exit_code = 0;
  QString standard_output;
  QString standard_error;
};

// Reads the program's arguments (the program's name first, as in argv).
// Qt's own options (-platform, -style, -display ...) are let through for the
// application object to take; any other option, and any argument that is not
// an option, is refused.
CommandLineAnswer ReadCommandLine(const QStringList& arguments);

// Gives the answer's texts to the user, where the user can see them: on the
// standard output and error streams, or, when the program has none (a
// windowed program started from Explorer, a shortcut or cmd.exe on
// Windows), in a message box. How differs per system.
void ShowCommandLineAnswer(const CommandLineAnswer& answer);
