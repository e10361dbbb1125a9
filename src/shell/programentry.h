#pragma once
// The program's run from a running application object: the debug log file,
// the main window and its message loop. Returns the program's exit code.

int RunProgram();
