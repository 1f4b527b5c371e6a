// What the library's load function calls in the editor's files.
#pragma once

// Load step 3's second half: the frames' run-time classes.
void QkRegisterFrameClasses();
// Load step 5: the graph view's run-time class.
void QkRegisterGraphViewClass();
