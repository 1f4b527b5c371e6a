// Calls of user functions: each call runs a clone of the function's unit,
// with its own variables, in a frame of its own above the caller's.
#pragma once

#include <cstdint>
#include <string>

struct CodeUnit;
struct InterpContext;
struct ScalarRef;

// Nested user-function calls a run may make; the next one is refused.
inline constexpr uint16_t kMaxFunctionDepth = 10000;

// Calls the function with the arguments on the current frame's stack; its
// code runs from the next step on. 1, or -1 reported.
int CallUserFunction(CodeUnit* function);
// The clone that runs the call, with the arguments bound and popped from
// the caller's stack, and the flags that free it; null after 542 (a
// prototype without a body), 20046 or a failed binding.
CodeUnit* PrepareCallUnit(CodeUnit* caller, CodeUnit* function, uint16_t* flags);
// Gives each parameter of the clone its actual argument (the first argument
// the deepest on the caller's stack), converting between f and l; 1, or -1
// reported (539, 147, 592, 75, 346).
int BindCallArguments(CodeUnit* caller, CodeUnit* clone);
// The arguments of a call bound when it runs: 75 "too many arguments" for
// 33 or more, 592 (with the name) when the stack holds fewer than count;
// otherwise their type letters in order ("v" for none). 1, or -1 reported.
int CheckUserCallArguments(CodeUnit* caller, uint32_t count, const char* name, std::string* types);
// Whether the function (a body, not a prototype) takes only numbers, each
// parameter a value of f or l, and gives one: its calls may bind and
// return numbers directly.
bool TakesAndGivesNumbers(const CodeUnit* function);
// A call of such a function whose every argument is a set number
// (numbers[i] for parameter i): a parked call of the function made again,
// bound as BindCallArguments binds numbers and pushed as the current frame.
// 1; 0 with nothing done when the call takes the general path (no parked
// call, the depth limit reached); -1 reported.
int PushNumberCall(InterpContext* context, CodeUnit* function, const ScalarRef* numbers);
