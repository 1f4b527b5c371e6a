// Bytes from a context's source, shared by the lexer and the statement text
// reader: the text at a cursor, or the context's input file when the cursor
// is null.
#pragma once

struct InterpContext;

// The next byte (0-255), or -1 at the end of the file or when there is no
// source. At the text's NUL the cursor stays, so the NUL is read again. A
// line end pushed back in place of a directive's ";" comes first.
int FetchInputChar(InterpContext* context, const char** cursor);
// Gives back c, the byte last fetched: the cursor moves back onto it, or it
// goes back into the file.
void StepBackInput(InterpContext* context, const char** cursor, int c);
// Pushes back a line end that the input does not hold.
void PushBackLineEnd(InterpContext* context);
// Whether the line end just fetched was such a pushed-back one: it ends a
// directive line but counts no line.
bool LineEndWasPushedBack(const InterpContext* context);
