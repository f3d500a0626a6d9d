// The terminal's modes and the signals that touch them, shared by the
// terminal display and the keyboard. Whatever way the program ends, the
// terminal gets its own settings back.
#pragma once

namespace talmo::console::tty {

// Installs the handlers, once. Every signal that ends the program by
// default and may be sent or raised while it runs (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGUSR1, SIGUSR2 and
// SIGALRM) restores the terminal and then ends the program as the signal
// would; SIGTSTP suspends it with the terminal restored; SIGCONT puts raw
// mode back; SIGCONT and SIGWINCH ask for a redraw. The settings are also
// restored at exit.
void install();

// Puts the terminal fd in raw mode for its input, its output processing
// left as it was, keeping its settings to restore.
// False when fd is not a terminal.
bool enter_raw(int fd);
// Gives the terminal the settings that enter_raw found (idempotent).
void leave_raw();

// The terminal that shows the screen, or -1: when a signal ends the
// program, a line end goes to it so that the shell's prompt starts on a
// fresh row.
void show_on(int fd);

// Counts the redraws asked for by SIGWINCH and SIGCONT.
int redraws();
// Becomes readable whenever a redraw is asked for, so that a wait for a
// key can wake up and refresh; -1 before install().
int wake_fd();
void drain_wake();

}  // namespace talmo::console::tty
