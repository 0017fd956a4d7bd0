// The Windows side of showing the command line's answer.
#pragma once

#include <windows.h>

#include "main/command_line.h"

// The style of the message box that shows the answer when the program has
// no stream to write it to: one OK button, and an icon that tells at a
// glance whether the program did what was asked (information, for --help
// and --version) or refused the command line (error).
UINT CommandLineBoxStyle(const CommandLineAnswer& answer);
