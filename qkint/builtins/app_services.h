// Application services the compiler and the library's shut-down use.
#pragma once

// A keyword holding FILE (any case) sends the script output to a new file
// of that name ("qvredir.out" when none), with reported messages copied
// into it when trace is set; any other keyword ends a file redirection, and
// the output goes where it went before the first file. 1, or -1 when the
// file cannot be created (reported).
int RedirectOutputToFile(const char* keyword, const char* fileName, bool trace);
