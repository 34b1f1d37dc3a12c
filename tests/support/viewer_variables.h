// The viewer's and the tool's settings (the ZEDEZO_ variables) kept out of
// the programs a test starts, so that the suite passes whatever its runner
// keeps in the environment: a program takes only the variables its test
// names.
#pragma once

namespace test_environment {

// Unsets every ZEDEZO_ variable of this process's environment. Called in a
// forked child before it executes the program, or by a fixture before it
// starts a shell, tmux or a terminal emulator that starts the program.
void ClearViewerVariables();

}  // namespace test_environment
