#pragma once

namespace quillbrook {

// Makes SIGTERM, SIGINT and SIGHUP close every window of the program, as the
// user closing them would, so that the names file is closed as after any
// close: a WAL-mode file takes in its -wal file and both side files go. Only
// the first such signal is taken in, and it stops a statement under way at
// once (SetEveryStatementStopped), so that the close never waits for one; a second
// ends the program at once, as the signal does by default; calling this again
// takes in the next one too. Called once the application object exists; does
// nothing on Windows, which has none of these signals.
void CloseWindowsOnTerminationSignals();

} // namespace quillbrook
